/*
 * Drives the draw panel straight from the main window's widgets, reading its state back from
 * labels: the shown clock, the next draw time, the countdown and the issue. Fetches, polls and the
 * plan run that needs more history share `m_pollWorker`, while calibration runs on
 * `m_calibration`. Worker code changes widgets only inside `ui.apply`, and a false result from
 * `apply` ends the job without its later steps. The tab bar and both links start full-history
 * fetches; the timers' timeouts drive the clock, the polls and the digit animation.
 */
#include "app/controllers/draw_controller.h"

#include "app/controllers/history_fetch.h"
#include "app/controllers/plan_run_view.h"
#include "app/models/record_grid_model.h"
#include "app/pages/draw_page.h"
#include "app/pages/settings_page.h"
#include "app/panels/draw_panel.h"
#include "app/widgets/link_label.h"
#include "app/widgets/message_sink.h"
#include "app/windows/main_window.h"
#include "draw/draw_clock.h"
#include "net/network_time.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QTabBar>
#include <QTimer>

namespace ql::app {

namespace {

// A timer set to the period it already runs with keeps running undisturbed; another period
// restarts it from now.
void setPeriod(QTimer* timer, int milliseconds) {
    // `clockTick` asks for these periods every second; leaving a timer that already runs at that
    // period alone lets the 2000 ms draw timer reach its timeout.
    if (!timer->isActive() || timer->interval() != milliseconds)
        timer->start(milliseconds);
}

} // namespace

DrawController::DrawController(MainWindow& window, MessageSink& messages, CancellableRead read,
                               std::string endpoint)
    : m_window(window), m_messages(messages), m_read(std::move(read)), m_endpoint(std::move(endpoint)),
      m_pollWorker(&window, workerFailureReport(messages)),
      m_calibration(&window, workerFailureReport(messages)) {
    DrawPanel& panel = *window.drawPanel;
    DrawPage& page = *window.drawPage;
    connect(panel.clockTimer, &QTimer::timeout, this, &DrawController::clockTick);
    connect(panel.drawTimer, &QTimer::timeout, this, &DrawController::drawTimerEvent);
    connect(panel.animationTimer, &QTimer::timeout, this, &DrawController::animationEvent);
    // Any tab change fetches the whole history for the newly chosen lottery.
    connect(page.lotteryTabs, &QTabBar::currentChanged, this, [this] { startFetch(kFullHistoryCount); });
    connect(page.refreshLink, &LinkLabel::clicked, this, [this] {
        m_window.drawPage->refreshLink->setText(kLoadingCaption);
        startFetch(kFullHistoryCount);
    });
    // The link's caption holds the choice itself. A caption ending in 2 becomes the one ending in
    // 1, and any other text becomes the one ending in 2. Only tabs after index 2 reload.
    connect(page.switchSourceLink, &LinkLabel::clicked, this, [this] {
        DrawPage& drawPage = *m_window.drawPage;
        const QString two = QStringLiteral("更换QQ和腾讯接口  2");
        drawPage.switchSourceLink->setText(
            drawPage.switchSourceLink->text() == two ? QStringLiteral("更换QQ和腾讯接口  1") : two);
        if (drawPage.lotteryTabs->currentIndex() > 2) {
            drawPage.refreshLink->setText(kLoadingCaption);
            startFetch(kFullHistoryCount);
        }
    });
}

DrawController::~DrawController() {
    stop();
}

void DrawController::stop() {
    m_pollWorker.stop();
    m_calibration.stop();
}

// Binds a job's cancellation token into every read the job makes. `m_read` is copied into the
// returned reader.
PageRead DrawController::readerFor(const CancellationToken* token) const {
    return [read = m_read, token](const std::string& url, std::size_t replyLimit) {
        return read(url, replyLimit, token);
    };
}

// `startWindow` goes on to `fetchHistoryInWindow`; polls and plan reruns pass `nullptr`.
void DrawController::startFetch(int count, StartWindow* startWindow) {
    m_pollWorker.start(
        [this, count, startWindow](const ui::UiHandover& ui) { fetchOn(ui, count, startWindow); });
}

bool DrawController::fetchOn(const ui::UiHandover& ui, int count, StartWindow* startWindow) {
    return fetchHistoryInWindow(ui, m_window, startWindow, readerFor(&ui.token()), m_endpoint, count);
}

void DrawController::runPlanWithHistory() {
    // With 9 or more rows (9 + 1 = 10), the plan runs at once. With fewer rows, the whole history
    // is fetched first, and the plan runs only if that fetch succeeded, with its messages posted
    // through the hand-over.
    if (m_window.history->rowCount() + 1 >= 10) {
        runPlanInWindow(m_window, m_messages);
        return;
    }
    m_pollWorker.start([this](const ui::UiHandover& ui) {
        if (!fetchOn(ui, kFullHistoryCount, nullptr))
            return;
        PostedMessages messages(m_messages, ui);
        ui.apply([&] { runPlanInWindow(m_window, messages); });
    });
}

void DrawController::calibrate(const std::string& serviceAUrl) {
    QLabel* interval = m_window.settingsPage->clockInterval;
    interval->setText(ui::qt(kCalibratingText));
    interval->repaint();
    m_calibration.start([this, serviceAUrl](const ui::UiHandover& ui) {
        const Calibration result = calibrateClock(readerFor(&ui.token()), serviceAUrl, m_clock);
        // The offset, the clock start on success and both labels change in one hand-over. The
        // failure box is shown only once that hand-over took effect, outside it.
        const bool applied = ui.apply([&] {
            m_clockOffset = result.clockOffset;
            if (result.ok())
                m_window.drawPanel->clockTimer->start(1000);
            m_window.drawPanel->clock->setText(ui::qt(result.timeLabel));
            m_window.settingsPage->clockInterval->setText(ui::qt(result.intervalLabel));
        });
        if (applied && !result.ok())
            PostedMessages(m_messages, ui).show(ui::qt(result.failureMessage));
    });
}

void DrawController::clockTick() {
    DrawPanel& panel = *m_window.drawPanel;
    // The shown time is the local clock moved by the calibrated offset in seconds.
    const DateTime now = addSeconds(m_clock(), m_clockOffset);
    panel.clock->setText(ui::qt(timeText(now)));
    // The seconds come from the labels: the clock text set just above and the next draw time the
    // panel shows. The countdown caption is read back from its label too.
    const long long w =
        secondsBetween(panel.clock->text().toStdString(), panel.nextDrawTime->text().toStdString());
    const ClockTick tick = ql::clockTick(w, panel.countdown->text().toStdString(), m_pollCountdown);
    if (tick.caption)
        panel.countdown->setText(ui::qt(*tick.caption));
    // While overdue, the digits spin every 100 ms and the draw timer polls every 2000 ms.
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

void DrawController::drawTimerEvent() {
    QLabel* countdown = m_window.drawPanel->countdown;
    countdown->setText(ui::qt(kPollStartCaption));
    m_pollCountdown = kPollCountdownStart;
    countdown->repaint();
    startPoll();
}

void DrawController::animationEvent() {
    std::uniform_int_distribution<int> digit(0, 9);
    // Each digit label gets its own random digit from 0 to 9.
    for (QLabel* label : m_window.drawPanel->digits)
        label->setText(QString::number(digit(m_random)));
}

void DrawController::startPoll() {
    m_pollWorker.start([this](const ui::UiHandover& ui) { pollNewDraw(ui); });
}

void DrawController::pollNewDraw(const ui::UiHandover& ui) {
    DrawPanel& panel = *m_window.drawPanel;
    QString before;
    // The issue text before the fetch is recorded in the same hand-over that stops the draw timer
    // and shows the polling caption.
    if (!ui.apply([&] {
            panel.drawTimer->stop();
            m_pollCountdown = kPollCountdownStart;
            panel.countdown->setText(ui::qt(kPollingCaption));
            panel.countdown->repaint();
            before = panel.issue->text();
        }))
        return;
    // A failed or cancelled fetch ends the poll with the polling caption still shown.
    if (!fetchOn(ui, 1, nullptr))
        return;
    PostedMessages messages(m_messages, ui);
    bool arrived = false;
    const bool applied = ui.apply([&] {
        // A new draw is recognised only by a changed issue label; the same text means no draw yet,
        // so the draw timer retries in 3000 ms.
        arrived = panel.issue->text() != before;
        if (arrived) {
            panel.animationTimer->stop();
            panel.countdown->setText(ui::qt(kDrawDoneCaption));
            m_window.drawPage->recordCount->setText(QString::number(m_window.history->rowCount()));
            runPlanInWindow(m_window, messages);
        } else {
            panel.drawTimer->start(3000);
            panel.countdown->setText(ui::qt(kOverdueCaption));
            panel.countdown->repaint();
        }
    });
    // Listeners (the chat sender) run after the hand-over, free to open boxes of their own.
    if (applied && arrived)
        ui.post([this] { emit newDrawArrived(); });
}

} // namespace ql::app
