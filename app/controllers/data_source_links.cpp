/*
 * Wires the 开奖 page's tab bar and two links to the history. A tab change, the refresh link, and a
 * switch made on a tab of the QQ and 腾讯 lotteries each start a fetch of `kFullHistoryCount`
 * records. `historyLoaded` puts back the refresh caption that a reload replaced.
 */
#include "app/controllers/data_source_links.h"

#include "app/controllers/history_controller.h"
#include "app/models/draw_events.h"
#include "app/pages/draw_page.h"
#include "app/widgets/link_label.h"

#include <QTabBar>

namespace ql::app {

namespace {

// The QQ and 腾讯 lotteries are the tabs after the third.
constexpr int kLastTabOfOneInterface = 2;

QString switchCaption(int source) {
    return QStringLiteral("更换QQ和腾讯接口  %1").arg(source);
}

} // namespace

DataSourceLinks::DataSourceLinks(DrawPage& page, DrawEvents& events, HistoryController& history)
    : m_page(page), m_history(history) {
    page.switchSourceLink->setText(switchCaption(m_offeredSource));
    // A tab change loads without changing the refresh link's caption, unlike `reload`.
    connect(page.lotteryTabs, &QTabBar::currentChanged, this,
            [this] { m_history.startFetch(kFullHistoryCount); });
    connect(page.refreshLink, &LinkLabel::clicked, this, &DataSourceLinks::reload);
    connect(page.switchSourceLink, &LinkLabel::clicked, this, [this] {
        // Toggles between the two interfaces: starting at 2, a click offers 1 and the caption
        // reads "更换QQ和腾讯接口  1"; the next click offers 2 again. Only the QQ and 腾讯 tabs reload; on
        // the first three tabs just the caption changes.
        m_offeredSource = m_offeredSource == 2 ? 1 : 2;
        m_page.switchSourceLink->setText(switchCaption(m_offeredSource));
        if (m_page.lotteryTabs->currentIndex() > kLastTabOfOneInterface)
            reload();
    });
    connect(&events, &DrawEvents::historyLoaded, this, [this] { m_page.refreshLink->setText(kRefreshCaption); });
}

void DataSourceLinks::reload() {
    m_page.refreshLink->setText(kLoadingCaption);
    m_history.startFetch(kFullHistoryCount);
}

} // namespace ql::app
