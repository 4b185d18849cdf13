#pragma once
// The draw clock of the main window: the one-second clock with its countdown, the draw timer that
// polls while a draw is overdue, and the digit animation meanwhile. A poll that finds a new draw
// reruns the plan and then sends `newDrawArrived`, which the analysis and automatic sending follow.

#include "app/models/draw_timers.h"
#include "base/time_text.h"

#include <QObject>

#include <functional>
#include <random>
#include <string>

namespace ql::app {

class DrawEvents;
class DrawPanel;
class HistoryController;
class PlanRunController;

class DrawClockController : public QObject {
    Q_OBJECT
  public:
    // The clock runs on `timers` and shows itself in `panel`; the history schedules the next draw
    // against this clock's network time.
    DrawClockController(DrawTimers timers, DrawPanel& panel, DrawEvents& events, HistoryController& history,
                        PlanRunController& planRun);
    ~DrawClockController() override;

    // The one-second clock starts (the enter button, a successful calibration).
    void start();
    void clockTick();
    void drawTimerEvent();
    void animationEvent();

    // A time from the calibration in `时间标签`, until the next tick.
    void showTime(const std::string& timeText);
    void setClockOffset(int seconds) { m_clockOffset = seconds; }
    int clockOffset() const { return m_clockOffset; }
    void setClock(std::function<DateTime()> clock) { m_clock = std::move(clock); }
    const std::function<DateTime()>& clock() const { return m_clock; }
    // The local clock corrected by the network time's offset: what `时间标签` shows.
    DateTime networkNow() const { return addSeconds(m_clock(), m_clockOffset); }
    int pollCountdown() const { return m_pollCountdown; }

  private:
    void startPoll();
    // A poll's fetch is in the grid: a new draw reruns the plan, the same draw polls again later.
    void pollEnded(bool newDraw);
    // The one writer of `计时标签`: what it shows is kept here, never read back.
    void showCountdown(std::string caption, bool repaint = false);

    DrawPanel& m_panel;
    DrawEvents& m_events;
    HistoryController& m_history;
    PlanRunController& m_planRun;
    QTimer* m_drawTimer;      // `开奖时钟`: starts polls while a draw is overdue
    QTimer* m_clockTimer;     // `计时时钟`: the one-second clock
    QTimer* m_animationTimer; // `动画计时时钟`: spins the digits while polling
    std::function<DateTime()> m_clock = localNow;
    int m_clockOffset = 0;
    int m_pollCountdown = 0;
    std::string m_countdown; // the caption `计时标签` shows
    std::minstd_rand m_random{std::random_device{}()};
};

} // namespace ql::app
