#pragma once
// The draw history in the window: loads of the whole history and of the latest draw. A fetch is a
// plain read of the data page on a worker, of a request taken on the user-interface thread (the
// lottery of the current tab, the count); its result comes back to `takeFetch` there, which
// updates the record grid and the draw state and sends the DrawEvents the pages follow. A fetch's
// result arrives only while its run is current: a superseded or cancelled fetch leaves no trace.

#include "app/models/draw_state.h"
#include "base/cancellation.h"
#include "base/page_read.h"
#include "base/time_text.h"
#include "draw/data_page_request.h"
#include "ui/worker.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QTabBar;

namespace ql {
class HttpClient;
}

namespace ql::app {

class DrawEvents;
class MessageSink;
class RecordGridModel;

// The draws a full load asks for; a poll asks for one.
inline constexpr int kFullHistoryCount = 100;

// Reads through `client`, each with the cancellation token of the worker it runs on: the read the
// history and the clock calibration are made with.
std::function<PageReply(const std::string&, std::size_t, const CancellationToken*)>
clientRead(std::shared_ptr<HttpClient> client);

class HistoryController : public QObject {
    Q_OBJECT
  public:
    // `read` performs a plain read of at most the given bytes with a cancellation token; `endpoint`
    // is the data page. `lotteryTabs` chooses the lottery each fetch asks for.
    using CancellableRead =
        std::function<PageReply(const std::string&, std::size_t, const CancellationToken*)>;

    HistoryController(RecordGridModel& grid, DrawEvents& events, const QTabBar& lotteryTabs,
                      MessageSink& messages, CancellableRead read, std::string endpoint);
    ~HistoryController() override; // stops its worker first

    // What a fetch asks for, taken on the user-interface thread.
    struct Request {
        const LotteryKind* lottery = nullptr;
        int count = kFullHistoryCount;
    };
    struct Fetched {
        bool newDraw = false; // record 0 brought another issue than the latest draw before
    };
    using Then = std::function<void(const Fetched&)>;

    // A fetch of `count` draws (0: the whole history) of the current tab's lottery on the fetch
    // worker, superseding the running one. `then` runs on the user-interface thread once the result
    // is in the grid (not at all when the fetch is superseded or cancelled).
    void startFetch(int count, Then then = {});

    // The pieces of a fetch for a worker of another owner (the start-up's), which then decides
    // when it is superseded. `request` is taken on the user-interface thread and says the fetch has
    // begun (`fetchStarted`); `fetchOn` reads the page on the calling worker and delivers the
    // result to `takeFetch` through `link`, then runs `then`.
    Request request(int count);
    void fetchOn(const ui::WorkerLink& link, const Request& request, Then then = {});
    // The data page of `request`; callable from any thread.
    DrawFetch fetch(const Request& request, const CancellationToken& token) const;
    // On the user-interface thread: the grid, the draw state and the events from a fetch's result.
    Fetched takeFetch(const Request& request, const DrawFetch& result);

    // The network time the next draw is scheduled against (the draw clock's, local time until set);
    // read on the user-interface thread only.
    void setNetworkClock(std::function<DateTime()> now) { m_networkNow = std::move(now); }

    // Cancels the worker and waits until it has ended.
    void stop();

    const DrawState& state() const { return m_state; }
    // Tests make the window believe it shows an older draw, or another next draw time.
    DrawState& state() { return m_state; }

  private:
    // The next draw after the latest one, or after `now` by the lottery's schedule when the latest
    // draw's time is not believable (logged).
    std::string scheduleNextDraw(const LotteryKind& lottery, const DateTime& now) const;

    RecordGridModel& m_grid;
    DrawEvents& m_events;
    const QTabBar& m_lotteryTabs;
    CancellableRead m_read;
    std::string m_endpoint;
    DrawState m_state;
    std::function<DateTime()> m_networkNow = localNow;
    ui::WorkerSlot m_worker;
};

} // namespace ql::app
