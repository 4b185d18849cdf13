/*
 * Loads draw history into the main window from a worker. fetchHistoryInWindow reads the lottery
 * code and prepares the widgets in one UI step, then fetches off the UI thread. It refills the
 * grid row by row and finishes the labels, start list, trend chart and start-window button in a
 * final step. Every widget access goes through ui.apply, and a false result from any step ends the
 * fetch with false.
 */
#include "app/history_fetch.h"

#include "app/main_window.h"
#include "app/record_grid.h"
#include "app/start_window.h"
#include "app/trend_view.h"
#include "base/time_text.h"
#include "draw/data_page_request.h"
#include "draw/issue_schedule.h"
#include "draw/lottery_kind.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

namespace ql::app {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

const LotteryKind& currentLottery(const MainWindow& window) {
    const LotteryKind* lottery = lotteryByTab(window.control<QTabBar>("彩种选择夹")->currentIndex());
    // A tab with no lottery falls back to the first lottery kind.
    return lottery ? *lottery : lotteryKinds().front();
}

// The draw panel takes record 0; returns whether its issue differs from the one shown before.
bool showLatestDraw(MainWindow& window, const DrawRecord& latest) {
    auto* issueLabel = window.control<QLabel>("期号标签");
    // Compared before setText overwrites the old issue.
    const bool changed = issueLabel->text() != qt(latest.issue);
    issueLabel->setText(qt(latest.issue));
    const char* digits[] = {"标1", "标2", "标3", "标4", "标5"};
    for (std::size_t i = 0; i < 5; ++i)
        window.control<QLabel>(digits[i])->setText(i < latest.result.size() ? qt(latest.result.substr(i, 1))
                                                                            : QString());
    auto* latestTime = window.control<QLabel>("最新开奖时间标签");
    latestTime->setText(qt(timeText(readTimeText(latest.time))));
    latestTime->repaint();
    window.control<QLabel>("下期时间标签")
        ->setText(qt(nextDrawTime(currentLottery(window), latestTime->text().toStdString(), localNow())));
    return changed;
}

} // namespace

bool fetchHistoryInWindow(const ui::UiHandover& ui, MainWindow& window, StartWindow* startWindow,
                          const PageRead& read, std::string_view endpoint, int count) {
    // A count of 0 means the full history.
    if (count == 0)
        count = kFullHistoryCount;
    std::string code;
    if (!ui.apply([&] {
            code = std::string(currentLottery(window).code);
            window.control<QTimer>("开奖时钟")->stop();
            window.control<QTimer>("动画计时时钟")->stop();
            // Only a multi-record fetch hides the grid behind the loading label; a count of 1
            // leaves the grid visible.
            if (count > 1) {
                auto* loading = window.control<QLabel>("显示标签");
                loading->show();
                loading->repaint();
                window.control<QTableWidget>("表格")->hide();
                window.control<QLabel>("记数标签")->setText(kLoadingCount);
            }
        }))
        return false;

    const DrawFetch fetch = fetchDrawHistory(read, endpoint, code, count);
    if (ui.cancelled())
        return false;
    const History& history = fetch.history;
    // h counts the records beyond the latest: recordCount 1 gives 0, meaning only the latest draw,
    // and 0 gives -1.
    const int h = history.recordCount - 1;
    if (h < 0)
        return true; // no reply or an empty payload: the window keeps its loading state

    // With more than one record the grid is cleared and rebuilt, one row per UI step, so
    // cancellation can stop it between rows.
    if (h > 0) {
        if (!ui.apply([&] { clearHistory(window); }))
            return false;
        // Oldest first: each row goes in on top, so the grid ends newest first.
        for (auto row = history.rows.rbegin(); row != history.rows.rend(); ++row)
            if (!ui.apply([&] { addDrawRow(window, *row); }))
                return false;
    }

    return ui.apply([&] {
        if (history.latest) {
            const bool changed = showLatestDraw(window, *history.latest);
            // With a single record the grid is not rebuilt, so a changed issue is added as one new
            // row on top.
            if (h == 0 && changed)
                addDrawRow(window, makeGridRow(history.latest->issue, history.latest->result));
        }
        auto* grid = window.control<QTableWidget>("表格");
        if (count > 1) {
            grid->show();
            window.control<QLabel>("显示标签")->hide();
            grid->repaint();
        }
        window.control<QLabel>("手动刷新记录超级链接框")->setText(kRefreshCaption);
        window.control<QLabel>("记数标签")->setText(QString::number(grid->rowCount()));

        // Item 20 is selected and the last item (the oldest row's issue) leaves the list.
        auto* starts = window.control<QComboBox>("找验证开始组合框");
        starts->setCurrentIndex(20 < starts->count() ? 20 : -1);
        if (starts->count() > 0)
            starts->removeItem(starts->count() - 1);
        const int gridRows = grid->rowCount() + 1; // the header row counts
        // 15 grid rows give gridRows 16 and select item 13 if the list has more than 13 items,
        // else none.
        if (gridRows < 20)
            starts->setCurrentIndex(gridRows - 3 < starts->count() ? gridRows - 3 : -1);

        const LotteryKind& lottery = currentLottery(window);
        window.control<QLabel>("选择的彩种标签")->setText(qt(std::string(lottery.displayName)));
        window.control<QLabel>("下期时间标签")
            ->setText(qt(nextDrawTime(
                lottery, window.control<QLabel>("最新开奖时间标签")->text().toStdString(), localNow())));
        redrawTrendChart(window, "后一", 60);

        // The start window's button is enabled only while that window is visible, 图片框9 is enabled
        // and the grid holds more than 49 rows.
        if (startWindow && startWindow->isVisible() &&
            startWindow->control<QWidget>("图片框9")->isEnabled() && gridRows > 50)
            startWindow->control<QPushButton>("免费登陆开始使用")->setEnabled(true);
    });
}

} // namespace ql::app
