#pragma once
// The draw history in the window: loads of the whole history and of the latest draw, on the one
// current fetch worker (`pollWorker`, shared with the draw clock's polls). Every change reaches the
// window in order as an event of the main window's DrawEvents; the pages show it. It keeps what
// the window knows of the draws.

#include "app/models/draw_state.h"
#include "base/cancellation.h"
#include "base/page_read.h"
#include "base/time_text.h"
#include "ui/worker.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace ql::app {

class MainWindow;
class MessageSink;

// The draws a full load asks for; a poll asks for one.
inline constexpr int kFullHistoryCount = 100;

class HistoryController : public QObject {
    Q_OBJECT
  public:
    // `read` performs a plain read of at most the given bytes with a cancellation token; `endpoint`
    // is the data page.
    using CancellableRead =
        std::function<PageReply(const std::string&, std::size_t, const CancellationToken*)>;

    HistoryController(MainWindow& window, MessageSink& messages, CancellableRead read, std::string endpoint);
    ~HistoryController() override; // stops its worker first

    // A fetch of `count` draws of the current tab's lottery on a new worker that supersedes the
    // current one.
    void startFetch(int count);
    struct Fetched {
        bool newDraw = false; // record 0 brought another issue than the latest draw before
    };
    // The same fetch on the calling worker; nothing when it was cancelled.
    std::optional<Fetched> fetchOn(const ui::UiHandover& ui, int count);
    // Runs `body` as the current fetch worker, superseding the running one (the draw clock's polls).
    void startWorker(ui::WorkerBody body);

    // The network time the next draw is scheduled against (the draw clock's, local time until set);
    // read on the user-interface thread only.
    void setNetworkClock(std::function<DateTime()> now) { m_networkNow = std::move(now); }

    // Cancels the worker and waits until it has ended.
    void stop();

    const DrawState& state() const { return m_state; }
    // Tests make the window believe it shows an older draw, or another next draw time.
    DrawState& state() { return m_state; }

  private:
    PageRead readerFor(const CancellationToken* token) const;
    // The next draw after the latest one, or after `now` by the lottery's schedule when the latest
    // draw's time is not believable (logged).
    std::string scheduleNextDraw(const LotteryKind& lottery, const DateTime& now) const;

    MainWindow& m_window;
    CancellableRead m_read;
    std::string m_endpoint;
    DrawState m_state;
    std::function<DateTime()> m_networkNow = localNow;
    ui::WorkerSlot m_worker;
};

} // namespace ql::app
