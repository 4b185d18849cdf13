#pragma once
// The 开奖 page and the draw clock: history fetches on the current worker (`pollWorker`), the
// one-second clock, the draw timer and the digit animation, and the poll for a new draw.

#include "base/cancellation.h"
#include "base/page_read.h"
#include "base/time_text.h"
#include "ui/worker.h"

#include <QObject>

#include <functional>
#include <random>
#include <string>

namespace ql::app {

class MainWindow;
class MessageSink;
class StartWindow;

class DrawController : public QObject {
    Q_OBJECT
  public:
    // `read` performs a plain read with a cancellation token; `endpoint` is the data page.
    using CancellableRead =
        std::function<PageReply(const std::string&, std::size_t, const CancellationToken*)>;

    DrawController(MainWindow& window, MessageSink& messages, CancellableRead read, std::string endpoint);
    ~DrawController() override; // stops its workers first

    // A fetch of `count` draws on a new worker that supersedes the current one.
    void startFetch(int count, StartWindow* startWindow = nullptr);
    // The same fetch on the calling worker (the bootstrap's first load); false when cancelled.
    bool fetchOn(const ui::UiHandover& ui, int count, StartWindow* startWindow);

    // "开始计划号码": with fewer than ten grid rows (header included) the history is loaded first,
    // on the current worker, and the plan runs when it is in.
    void runPlanWithHistory();

    // The calibration link: service A read on a worker (the window stays live meanwhile).
    void calibrate(const std::string& serviceAUrl);

    void clockTick();
    void drawTimerEvent();
    void animationEvent();

    // Cancels the fetch, poll and calibration workers and waits until they have ended.
    void stop();

    void setClockOffset(int seconds) { m_clockOffset = seconds; }
    int clockOffset() const { return m_clockOffset; }
    void setClock(std::function<DateTime()> clock) { m_clock = std::move(clock); }
    int pollCountdown() const { return m_pollCountdown; }

  signals:
    // A poll found a new draw and reran the plan; the chat sender hooks in here.
    void newDrawArrived();

  private:
    void pollNewDraw(const ui::UiHandover& ui);
    void startPoll();
    PageRead readerFor(const CancellationToken* token) const;

    MainWindow& m_window;
    MessageSink& m_messages;
    CancellableRead m_read;
    std::string m_endpoint;
    std::function<DateTime()> m_clock = localNow;
    int m_clockOffset = 0;
    int m_pollCountdown = 0;
    std::minstd_rand m_random{std::random_device{}()};
    ui::WorkerSlot m_pollWorker;
    ui::WorkerSlot m_calibration;
};

} // namespace ql::app
