/*
 * Builds the draw page around the shared history model, with one tab for each lottery kind. It
 * then switches between the record grid and a loading label as fetches start, progress, fail and
 * end. showFetchStarted and showHistoryLoaded switch views only when more than one record is
 * fetched, so fetching a single draw leaves the grid shown.
 */
#include "app/pages/draw_page.h"

#include "app/models/record_grid_model.h"
#include "app/widgets/form_builder.h"
#include "draw/lottery_kind.h"
#include "ui/qt_text.h"

#include <QTabBar>

namespace ql::app {

DrawPage::DrawPage(RecordGridModel& history, QWidget* parent) : QWidget(parent), m_history(history) {
    setObjectName(QStringLiteral("开奖页"));
    const FormBuilder form(this);
    lotteryTabs = new QTabBar(this);
    lotteryTabs->setObjectName(QStringLiteral("彩种选择夹"));
    lotteryTabs->setGeometry(4, 4, 396, 26);
    for (const LotteryKind& lottery : lotteryKinds())
        lotteryTabs->addTab(ui::qt(lottery.displayName));
    lotteryTabs->setExpanding(false);
    lotteryTabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));

    // Columns 0 and 9 are hidden; data rows follow the header newest first.
    recordGrid = form.view("表格", &history, {0, 102, 44, 30, 30, 30, 20, 60, 38, 0}, {4, 32, 396, 410});
    recordGrid->setColumnHidden(RecordGridModel::Blank, true);
    recordGrid->setColumnHidden(RecordGridModel::Time, true);
    // Two lines: the issue going in, and why a load failed when it did.
    loading = form.label("显示标签", kLoadingText, {4, 190, 396, 44});
    loading->setWordWrap(true);
    loading->setAlignment(Qt::AlignCenter);
    loading->setVisible(false);

    form.label("标签9", QStringLiteral("记录数："), {4, 450, 50, 20});
    recordCount = form.label("记数标签", QStringLiteral("0"), {54, 450, 50, 20});
    switchSourceLink = form.link("换QQ接口超级链接框", QString(), {110, 450, 140, 20});
    refreshLink = form.link("手动刷新记录超级链接框", kRefreshCaption, {270, 450, 100, 20});
}

void DrawPage::showFetchStarted(int count) {
    if (count <= 1)
        return;
    loading->show();
    // repaint draws the label at once instead of waiting for the event loop.
    loading->repaint();
    recordGrid->hide();
    recordCount->setText(kLoadingCount);
}

void DrawPage::showLoadFailed(const QString& error) {
    // The failure reason goes on the label's second line, under the loading text.
    loading->setText(kLoadingText + QStringLiteral("\n读取失败：") + error);
}

void DrawPage::showDrawAdded(const GridRow& row) {
    loading->setText(QStringLiteral("青鸾数策正在读入开奖记录中  [ ") + ui::qt(row.issue) + QStringLiteral(" ]"));
    loading->repaint();
}

void DrawPage::showHistoryLoaded(int count) {
    // A single-draw fetch never hid the grid, so only a larger one shows it again; the count is
    // refreshed from the model either way.
    if (count > 1) {
        recordGrid->show();
        loading->hide();
        recordGrid->repaint();
    }
    recordCount->setText(QString::number(m_history.rowCount()));
}

} // namespace ql::app
