#include "app/controllers/history_controller.h"

#include "app/controllers/record_grid.h"
#include "app/models/draw_events.h"
#include "app/pages/draw_page.h"
#include "app/widgets/message_sink.h"
#include "app/windows/main_window.h"
#include "base/log.h"
#include "base/time_text.h"
#include "draw/data_page_request.h"
#include "draw/issue_schedule.h"
#include "ui/qt_text.h"

#include <QTabBar>

namespace ql::app {

HistoryController::HistoryController(MainWindow& window, MessageSink& messages, CancellableRead read,
                                     std::string endpoint)
    : m_window(window), m_read(std::move(read)), m_endpoint(std::move(endpoint)),
      m_worker(&window, workerFailureReport(messages)) {}

HistoryController::~HistoryController() {
    stop();
}

void HistoryController::stop() {
    m_worker.stop();
}

PageRead HistoryController::readerFor(const CancellationToken* token) const {
    return [read = m_read, token](const std::string& url, std::size_t replyLimit) {
        return read(url, replyLimit, token);
    };
}

void HistoryController::startFetch(int count) {
    m_worker.start([this, count](const ui::UiHandover& ui) { fetchOn(ui, count); });
}

void HistoryController::startWorker(ui::WorkerBody body) {
    m_worker.start(std::move(body));
}

std::string HistoryController::scheduleNextDraw(const LotteryKind& lottery, const DateTime& now) const {
    if (m_state.latestTime.empty() || believableDrawTime(m_state.latestTime, now))
        return nextDrawTime(lottery, m_state.latestTime, now);
    logLine(LogCategory::App, "the latest draw's time " + m_state.latestTime +
                                  " is more than a day after the network time " + timeText(now) +
                                  ": the next draw follows the lottery's schedule from the network time");
    return nextDrawTime(lottery, std::string(), now);
}

std::optional<HistoryController::Fetched> HistoryController::fetchOn(const ui::UiHandover& ui, int count) {
    if (count == 0)
        count = kFullHistoryCount;
    DrawEvents& events = *m_window.drawEvents;
    const LotteryKind* lottery = nullptr;
    if (!ui.apply([&] {
            lottery = lotteryByTab(m_window.drawPage->lotteryTabs->currentIndex());
            if (!lottery)
                lottery = &lotteryKinds().front();
            emit events.fetchStarted(count);
        }))
        return std::nullopt;

    const DrawFetch fetch = fetchDrawHistory(readerFor(&ui.token()), m_endpoint, lottery->code, count);
    if (ui.cancelled())
        return std::nullopt;
    const History& history = fetch.history;
    const int h = history.recordCount - 1;
    if (h < 0) {
        // No reply or an empty payload: the window keeps its loading state, and says why when it can.
        if (count > 1 && !fetch.error.empty() &&
            !ui.apply([&] { emit events.loadFailed(ui::qt(fetch.error)); }))
            return std::nullopt;
        return Fetched{};
    }

    if (h > 0) {
        if (!ui.apply([&] { clearHistory(m_window); }))
            return std::nullopt;
        // Oldest first: each row goes in on top, so the grid ends newest first.
        for (auto row = history.rows.rbegin(); row != history.rows.rend(); ++row)
            if (!ui.apply([&] { addDrawRow(m_window, *row); }))
                return std::nullopt;
    }

    Fetched fetched;
    const bool applied = ui.apply([&] {
        const DateTime now = m_networkNow();
        if (history.latest) {
            const DrawRecord& latest = *history.latest;
            fetched.newDraw = !m_state.latest || m_state.latest->issue != latest.issue;
            m_state.latest = latest;
            m_state.latestTime = timeText(readTimeText(latest.time));
            m_state.nextDrawTime = scheduleNextDraw(*lottery, now);
            emit events.latestDrawRead(m_state);
            if (h == 0 && fetched.newDraw)
                addDrawRow(m_window, makeGridRow(latest.issue, latest.result));
        } else {
            // Without a latest draw yet, the next draw follows from now.
            m_state.nextDrawTime = scheduleNextDraw(*lottery, now);
        }
        m_state.lottery = lottery;
        emit events.historyLoaded(m_state, count);
    });
    if (!applied)
        return std::nullopt;
    return fetched;
}

} // namespace ql::app
