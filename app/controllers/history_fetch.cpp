/*
 * Loads the draw history straight into the main window's widgets from a worker, for a caller that
 * owns the worker itself. Each widget access goes through `ui.apply`. A false from `apply`, or
 * `ui.cancelled()` after the read, ends the load with false. The steps run in order: stop the draw
 * and animation timers and show the loading state, read the page off the user-interface thread,
 * and rebuild the grid one row at a time. Last come the latest draw, the start list, the next draw
 * time, the trend chart and the start window's enter button.
 */
#include "app/controllers/history_fetch.h"

#include "app/controllers/record_grid.h"
#include "app/models/record_grid_model.h"
#include "app/pages/draw_page.h"
#include "app/pages/formula_page.h"
#include "app/pages/trend_page.h"
#include "app/panels/draw_panel.h"
#include "app/panels/result_area.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "base/time_text.h"
#include "draw/data_page_request.h"
#include "draw/issue_schedule.h"
#include "draw/lottery_kind.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

namespace ql::app {

namespace {

const LotteryKind& currentLottery(const MainWindow& window) {
    const LotteryKind* lottery = lotteryByTab(window.drawPage->lotteryTabs->currentIndex());
    return lottery ? *lottery : lotteryKinds().front();
}

// The draw panel takes record 0; returns whether its issue differs from the one shown before.
bool showLatestDraw(MainWindow& window, const DrawRecord& latest) {
    DrawPanel& panel = *window.drawPanel;
    // The comparison happens before the label is overwritten, so `changed` reflects the issue
    // shown before this call.
    const bool changed = panel.issue->text() != ui::qt(latest.issue);
    panel.issue->setText(ui::qt(latest.issue));
    // Example: a result "123" fills digits 0 to 2 and blanks digits 3 and 4.
    for (std::size_t i = 0; i < 5; ++i)
        panel.digits[i]->setText(i < latest.result.size() ? ui::qt(latest.result.substr(i, 1)) : QString());
    QLabel* latestTime = window.results->latestDrawTime;
    latestTime->setText(ui::qt(timeText(readTimeText(latest.time))));
    latestTime->repaint();
    // The next draw time is computed from the text just put into the latest-draw label, against
    // local time.
    panel.nextDrawTime->setText(
        ui::qt(nextDrawTime(currentLottery(window), latestTime->text().toStdString(), localNow())));
    return changed;
}

} // namespace

bool fetchHistoryInWindow(const ui::UiHandover& ui, MainWindow& window, StartWindow* startWindow,
                          const PageRead& read, std::string_view endpoint, int count) {
    if (count == 0)
        count = kFullHistoryCount;
    DrawPage& page = *window.drawPage;
    std::string code;
    // The lottery code is read inside `apply`, with the tab bar and timers, because these widgets
    // belong to the user-interface thread.
    if (!ui.apply([&] {
            code = std::string(currentLottery(window).code);
            window.drawPanel->drawTimer->stop();
            window.drawPanel->animationTimer->stop();
            if (count > 1) {
                page.loading->show();
                page.loading->repaint();
                page.recordGrid->hide();
                page.recordCount->setText(kLoadingCount);
            }
        }))
        return false;

    // The page read runs on the calling worker outside `apply`, so the window stays live while it
    // waits.
    const DrawFetch fetch = fetchDrawHistory(read, endpoint, code, count);
    if (ui.cancelled())
        return false;
    const History& history = fetch.history;
    const int h = history.recordCount - 1;
    if (h < 0) {
        // No reply or an empty payload: the window keeps its loading state, and says why when it can.
        if (count > 1 && !fetch.error.empty())
            return ui.apply([&] {
                page.loading->setText(kLoadingText + QStringLiteral("\n读取失败：") + ui::qt(fetch.error));
            });
        // Nothing arrived, but the load was not cancelled, so it still reports true.
        return true;
    }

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
            // For a one-record poll, a row is added only when the issue differs from the one on
            // the panel.
            if (h == 0 && changed)
                addDrawRow(window, makeGridRow(history.latest->issue, history.latest->result));
        }
        if (count > 1) {
            page.recordGrid->show();
            page.loading->hide();
            page.recordGrid->repaint();
        }
        page.refreshLink->setText(kRefreshCaption);
        const int rows = window.history->rowCount();
        page.recordCount->setText(QString::number(rows));

        // Item 20 is selected and the last item (the oldest row's issue) leaves the list.
        QComboBox* starts = window.formulaPage->startList;
        // Example: with 100 rows and a list of more than 20 items, item 20 is selected, and then
        // the last item is removed.
        starts->setCurrentIndex(20 < starts->count() ? 20 : -1);
        if (starts->count() > 0)
            starts->removeItem(starts->count() - 1);
        const int gridRows = rows + 1; // the header row counts
        // Example: 10 rows give 11 grid rows, so item 8 is selected if the list has more than 8
        // items, and none otherwise.
        if (gridRows < 20)
            starts->setCurrentIndex(gridRows - 3 < starts->count() ? gridRows - 3 : -1);

        const LotteryKind& lottery = currentLottery(window);
        window.drawPanel->lotteryName->setText(ui::qt(lottery.displayName));
        window.drawPanel->nextDrawTime->setText(
            ui::qt(nextDrawTime(lottery, window.results->latestDrawTime->text().toStdString(), localNow())));
        window.trendPage->showChart(window.history->rows(), "后一", 60);

        // Example: a full load of 100 draws gives 101 grid rows, above 50, which enables the enter
        // button of a visible start window whose advert is enabled.
        if (startWindow && startWindow->isVisible() && startWindow->advert->isEnabled() && gridRows > 50)
            startWindow->enter->setEnabled(true);
    });
}

} // namespace ql::app
