#include "app/controllers/draw_clock_controller.h"

#include "app/controllers/history_controller.h"
#include "app/controllers/plan_run_controller.h"
#include "app/models/draw_events.h"
#include "app/panels/draw_panel.h"
#include "app/widgets/message_sink.h"
#include "app/windows/main_window.h"
#include "draw/draw_clock.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QTimer>

namespace ql::app {

namespace {

// A timer set to the period it already runs with keeps running undisturbed; another period
// restarts it from now.
void setPeriod(QTimer* timer, int milliseconds) {
    if (!timer->isActive() || timer->interval() != milliseconds)
        timer->start(milliseconds);
}

constexpr int kClockMilliseconds = 1000;

} // namespace

DrawClockController::DrawClockController(MainWindow& window, HistoryController& history,
                                         PlanRunController& planRun, MessageSink& messages)
    : m_window(window), m_history(history), m_planRun(planRun), m_messages(messages) {
    history.setNetworkClock([this] { return networkNow(); });
    DrawPanel& panel = *window.drawPanel;
    connect(panel.clockTimer, &QTimer::timeout, this, &DrawClockController::clockTick);
    connect(panel.drawTimer, &QTimer::timeout, this, &DrawClockController::drawTimerEvent);
    connect(panel.animationTimer, &QTimer::timeout, this, &DrawClockController::animationEvent);
    // Every fetch stops the draw timer and the animation.
    connect(window.drawEvents, &DrawEvents::fetchStarted, this, [&panel] {
        panel.drawTimer->stop();
        panel.animationTimer->stop();
    });
}

// The history may outlive this clock: it goes back to local time.
DrawClockController::~DrawClockController() {
    m_history.setNetworkClock(localNow);
}

void DrawClockController::start() {
    m_window.drawPanel->clockTimer->start(kClockMilliseconds);
}

void DrawClockController::showCountdown(std::string caption, bool repaint) {
    m_countdown = std::move(caption);
    m_window.drawPanel->showCountdown(ui::qt(m_countdown));
    if (repaint)
        m_window.drawPanel->countdown->repaint();
}

void DrawClockController::showTime(const std::string& timeText) {
    m_window.drawPanel->clock->setText(ui::qt(timeText));
}

void DrawClockController::clockTick() {
    DrawPanel& panel = *m_window.drawPanel;
    const std::string now = timeText(networkNow());
    showTime(now);
    const long long w = secondsBetween(now, m_history.state().nextDrawTime);
    const ClockTick tick = ql::clockTick(w, m_countdown, m_pollCountdown);
    if (tick.caption)
        showCountdown(*tick.caption);
    if (tick.overdue) {
        setPeriod(panel.animationTimer, 100);
        setPeriod(panel.drawTimer, 2000);
    }
    m_pollCountdown = tick.pollCountdown;
    if (tick.replacePoll) {
        setPeriod(panel.animationTimer, 100);
        startPoll();
    }
    if (tick.stopDrawTimer)
        panel.drawTimer->stop();
}

void DrawClockController::drawTimerEvent() {
    showCountdown(std::string(kPollStartCaption), true);
    m_pollCountdown = kPollCountdownStart;
    startPoll();
}

void DrawClockController::animationEvent() {
    std::uniform_int_distribution<int> digit(0, 9);
    std::string digits;
    for (int i = 0; i < 5; ++i)
        digits += static_cast<char>('0' + digit(m_random));
    m_window.drawPanel->showDigits(digits);
}

void DrawClockController::startPoll() {
    m_history.startWorker([this](const ui::UiHandover& ui) { pollNewDraw(ui); });
}

void DrawClockController::pollNewDraw(const ui::UiHandover& ui) {
    DrawPanel& panel = *m_window.drawPanel;
    if (!ui.apply([&] {
            panel.drawTimer->stop();
            m_pollCountdown = kPollCountdownStart;
            showCountdown(std::string(kPollingCaption), true);
        }))
        return;
    const std::optional<HistoryController::Fetched> fetched = m_history.fetchOn(ui, 1);
    if (!fetched)
        return;
    if (!fetched->newDraw) {
        ui.apply([&] {
            panel.drawTimer->start(3000);
            showCountdown(std::string(kOverdueCaption), true);
        });
        return;
    }
    PostedMessages messages(m_messages, ui);
    const std::optional<bool> planRerun = m_planRun.rerunForNewDrawOn(ui, messages, [&] {
        panel.animationTimer->stop();
        showCountdown(std::string(kDrawDoneCaption));
    });
    // Listeners (the chat sender) run after the hand-over, free to open boxes of their own.
    if (planRerun)
        ui.post([this, rerun = *planRerun] { emit m_window.drawEvents->newDrawArrived(rerun); });
}

} // namespace ql::app
