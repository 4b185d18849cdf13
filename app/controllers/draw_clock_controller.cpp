/*
 * Drives the draw clock. Each one-second tick shows network time, takes the seconds between it and
 * the history's next draw time, and lets `ql::clockTick` choose the countdown caption and whether
 * to run the animation, the draw timer or a poll. A poll fetches one record and goes to
 * `pollEnded`, which either retries later or reruns the plan and emits `newDrawArrived`. Every
 * fetch start stops the draw timer and the animation.
 */
#include "app/controllers/draw_clock_controller.h"

#include "app/controllers/history_controller.h"
#include "app/controllers/plan_run_controller.h"
#include "app/models/draw_events.h"
#include "app/panels/draw_panel.h"
#include "draw/draw_clock.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QTimer>

namespace ql::app {

namespace {

// A timer set to the period it already runs with keeps running undisturbed; another period
// restarts it from now.
void setPeriod(QTimer* timer, int milliseconds) {
    // `clockTick` asks for these periods every second. Restarting a 2000 ms draw timer each second
    // would keep it from ever firing, so a timer already running at the asked period is left
    // alone.
    if (!timer->isActive() || timer->interval() != milliseconds)
        timer->start(milliseconds);
}

constexpr int kClockMilliseconds = 1000;

} // namespace

DrawClockController::DrawClockController(DrawTimers timers, DrawPanel& panel, DrawEvents& events,
                                         HistoryController& history, PlanRunController& planRun)
    : m_panel(panel), m_events(events), m_history(history), m_planRun(planRun), m_drawTimer(timers.draw),
      m_clockTimer(timers.clock), m_animationTimer(timers.animation) {
    // The history reads network time through this controller, so the destructor must hand it back
    // a clock that does not capture `this`.
    history.setNetworkClock([this] { return networkNow(); });
    connect(m_clockTimer, &QTimer::timeout, this, &DrawClockController::clockTick);
    connect(m_drawTimer, &QTimer::timeout, this, &DrawClockController::drawTimerEvent);
    connect(m_animationTimer, &QTimer::timeout, this, &DrawClockController::animationEvent);
    // Every fetch stops the draw timer and the animation.
    connect(&events, &DrawEvents::fetchStarted, this, [this] {
        m_drawTimer->stop();
        m_animationTimer->stop();
    });
}

// The history may outlive this clock: it goes back to local time.
DrawClockController::~DrawClockController() {
    // The lambda set in the constructor captures `this`; restoring `localNow` keeps the history
    // from calling into a destroyed controller.
    m_history.setNetworkClock(localNow);
    for (QTimer* timer : {m_drawTimer, m_clockTimer, m_animationTimer})
        timer->stop();
}

void DrawClockController::start() {
    m_clockTimer->start(kClockMilliseconds);
}

void DrawClockController::showCountdown(std::string caption, bool repaint) {
    m_countdown = std::move(caption);
    m_panel.showCountdown(ui::qt(m_countdown));
    if (repaint)
        m_panel.countdown->repaint();
}

void DrawClockController::showTime(const std::string& timeText) {
    m_panel.clock->setText(ui::qt(timeText));
}

void DrawClockController::clockTick() {
    const std::string now = timeText(networkNow());
    showTime(now);
    // Both times are compared as text: the one just shown and the history's next draw time.
    const long long w = secondsBetween(now, m_history.state().nextDrawTime);
    const ClockTick tick = ql::clockTick(w, m_countdown, m_pollCountdown);
    if (tick.caption)
        showCountdown(*tick.caption);
    if (tick.overdue) {
        setPeriod(m_animationTimer, 100);
        setPeriod(m_drawTimer, 2000);
    }
    // The poll countdown is carried from tick to tick only through what `ql::clockTick` returns.
    m_pollCountdown = tick.pollCountdown;
    if (tick.replacePoll) {
        setPeriod(m_animationTimer, 100);
        startPoll();
    }
    if (tick.stopDrawTimer)
        m_drawTimer->stop();
}

void DrawClockController::drawTimerEvent() {
    // Repaints at once so the caption is visible before the poll's fetch begins.
    showCountdown(std::string(kPollStartCaption), true);
    m_pollCountdown = kPollCountdownStart;
    startPoll();
}

void DrawClockController::animationEvent() {
    // Five independent digits from 0 to 9, for example "40917", are shown each animation tick.
    std::uniform_int_distribution<int> digit(0, 9);
    std::string digits;
    for (int i = 0; i < 5; ++i)
        digits += static_cast<char>('0' + digit(m_random));
    m_panel.showDigits(digits);
}

void DrawClockController::startPoll() {
    // Stops the draw timer so it cannot start another poll while this one's fetch runs.
    m_drawTimer->stop();
    m_pollCountdown = kPollCountdownStart;
    showCountdown(std::string(kPollingCaption), true);
    // Fetches a single record; the callback passes on only whether that record is a new draw.
    m_history.startFetch(1,
                         [this](const HistoryController::Fetched& fetched) { pollEnded(fetched.newDraw); });
}

void DrawClockController::pollEnded(bool newDraw) {
    if (!newDraw) {
        // The same draw is still the latest, so the draw timer polls again in 3000 ms and the
        // caption turns to the overdue text.
        m_drawTimer->start(3000);
        showCountdown(std::string(kOverdueCaption), true);
        return;
    }
    // The first callback stops the animation and shows the done caption; the second emits
    // `newDrawArrived` with whether the plan was rerun.
    m_planRun.rerunForNewDrawLoading(
        [this] {
            m_animationTimer->stop();
            showCountdown(std::string(kDrawDoneCaption));
        },
        [this](bool planRerun) { emit m_events.newDrawArrived(planRerun); });
}

} // namespace ql::app
