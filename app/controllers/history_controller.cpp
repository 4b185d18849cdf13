/*
 * Implements the fetch path behind the history: `startFetch` takes a Request on the user-interface
 * thread through `request`, then runs `fetchOn` on the worker slot. `fetchOn` reads the data page
 * through `m_read` with the worker's token and, unless the run was cancelled, delivers the result
 * back to `takeFetch`. `takeFetch` rebuilds the record grid, updates `m_state` and emits the
 * DrawEvents, and then `then` runs. `m_state` outlives each fetch, so whether a draw is new is
 * judged against the latest issue of the fetch before.
 */
#include "app/controllers/history_controller.h"

#include "app/controllers/record_grid.h"
#include "app/models/draw_events.h"
#include "app/models/record_grid_model.h"
#include "app/widgets/message_sink.h"
#include "base/log.h"
#include "base/time_text.h"
#include "draw/issue_schedule.h"
#include "net/http_request.h"
#include "net/plain_read.h"
#include "ui/qt_text.h"

#include <QTabBar>

namespace ql::app {

// The lambda holds the client by shared pointer, so the client lives as long as any copy of the
// returned read; each call builds a reader bound to that call's token.
std::function<PageReply(const std::string&, std::size_t, const CancellationToken*)>
clientRead(std::shared_ptr<HttpClient> client) {
    return [client = std::move(client)](const std::string& url, std::size_t replyLimit,
                                        const CancellationToken* cancel) {
        return pageReader(*client, cancel)(url, replyLimit);
    };
}

HistoryController::HistoryController(RecordGridModel& grid, DrawEvents& events, const QTabBar& lotteryTabs,
                                     MessageSink& messages, CancellableRead read, std::string endpoint)
    : m_grid(grid), m_events(events), m_lotteryTabs(lotteryTabs), m_read(std::move(read)),
      m_endpoint(std::move(endpoint)), m_worker(this, workerFailureReport(messages)) {}

HistoryController::~HistoryController() {
    stop();
}

void HistoryController::stop() {
    m_worker.stop();
}

void HistoryController::startFetch(int count, Then then) {
    const Request asked = request(count);
    m_worker.start(
        [this, asked, then = std::move(then)](const ui::WorkerLink& link) { fetchOn(link, asked, then); });
}

HistoryController::Request HistoryController::request(int count) {
    Request request;
    // A count of 0 asks for the whole history, which is kFullHistoryCount (100) draws.
    request.count = count == 0 ? kFullHistoryCount : count;
    request.lottery = lotteryByTab(m_lotteryTabs.currentIndex());
    // A tab with no lottery of its own falls back to the first lottery kind, so later steps may
    // dereference `lottery`.
    if (!request.lottery)
        request.lottery = &lotteryKinds().front();
    emit m_events.fetchStarted(request.count);
    return request;
}

DrawFetch HistoryController::fetch(const Request& request, const CancellationToken& token) const {
    // The token is captured by reference; the read is only used inside this call, while the
    // caller's token is still alive.
    const PageRead read = [&](const std::string& url, std::size_t replyLimit) {
        return m_read(url, replyLimit, &token);
    };
    return fetchDrawHistory(read, m_endpoint, request.lottery->code, request.count);
}

void HistoryController::fetchOn(const ui::WorkerLink& link, const Request& request, Then then) {
    DrawFetch result = fetch(request, link.token());
    // A cancelled or superseded run returns here without delivering, so neither the grid nor
    // `then` sees its result.
    if (link.cancelled())
        return;
    link.deliver([this, request, result = std::move(result), then = std::move(then)] {
        const Fetched fetched = takeFetch(request, result);
        if (then)
            then(fetched);
    });
}

std::string HistoryController::scheduleNextDraw(const LotteryKind& lottery, const DateTime& now) const {
    // An empty latest time (no draw read yet) or a believable one schedules from the latest draw;
    // otherwise the time is logged and only `now` is used.
    if (m_state.latestTime.empty() || believableDrawTime(m_state.latestTime, now))
        return nextDrawTime(lottery, m_state.latestTime, now);
    logLine(LogCategory::App, "the latest draw's time " + m_state.latestTime +
                                  " is more than a day after the network time " + timeText(now) +
                                  ": the next draw follows the lottery's schedule from the network time");
    return nextDrawTime(lottery, std::string(), now);
}

HistoryController::Fetched HistoryController::takeFetch(const Request& request, const DrawFetch& result) {
    const History& history = result.history;
    // `h` counts the records beyond record 0: a poll for one draw gives 0, a full load of 100
    // gives 99, and no records give -1.
    const int h = history.recordCount - 1;
    if (h < 0) {
        // No reply or an empty payload: the window keeps its loading state, and says why when it can.
        if (request.count > 1 && !result.error.empty())
            emit m_events.loadFailed(ui::qt(result.error));
        return {};
    }

    // Only a fetch of several records rebuilds the grid; a one-record poll leaves it as it is.
    if (h > 0) {
        clearHistory(m_grid, m_events);
        // Oldest first: each row goes in on top, so the grid ends newest first.
        for (auto row = history.rows.rbegin(); row != history.rows.rend(); ++row)
            addDrawRow(m_grid, m_events, *row);
    }

    Fetched fetched;
    const DateTime now = m_networkNow();
    if (history.latest) {
        const DrawRecord& latest = *history.latest;
        // The first fetch always counts as new, since no latest draw was held before it.
        fetched.newDraw = !m_state.latest || m_state.latest->issue != latest.issue;
        m_state.latest = latest;
        m_state.latestTime = timeText(readTimeText(latest.time));
        m_state.nextDrawTime = scheduleNextDraw(*request.lottery, now);
        emit m_events.latestDrawRead(m_state);
        // Example: the grid shows issue A and a poll returns issue B with h 0, so B's row is added
        // on top; a poll that returns A again adds nothing.
        if (h == 0 && fetched.newDraw)
            addDrawRow(m_grid, m_events, makeGridRow(latest.issue, latest.result));
    } else {
        // Without a latest draw yet, the next draw follows from now.
        m_state.nextDrawTime = scheduleNextDraw(*request.lottery, now);
    }
    m_state.lottery = request.lottery;
    emit m_events.historyLoaded(m_state, request.count);
    return fetched;
}

} // namespace ql::app
