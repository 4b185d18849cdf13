/*
 * Runs the main window's draw clock and draw polling. The constructor ties the window's three
 * timers, the lottery tab and two links to handlers. clockTick advances the calibrated clock each
 * second and lets ql::clockTick decide when to animate and poll. drawTimerEvent and pollNewDraw
 * refetch the latest record on m_pollWorker until its issue changes. Fetches and calibration run
 * on workers and touch widgets only inside ui.apply, each page read carrying the worker's
 * cancellation token.
 */
#include "app/draw_controller.h"

#include "app/history_fetch.h"
#include "app/link_label.h"
#include "app/main_window.h"
#include "app/message_sink.h"
#include "app/plan_run_view.h"
#include "draw/draw_clock.h"
#include "net/network_time.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

namespace ql::app {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A timer set to the period it already runs with keeps running undisturbed; another period
// restarts it from now.
void setPeriod(QTimer* timer, int milliseconds) {
    // clockTick calls this on every tick while overdue; a plain start would push each timeout back
    // by a second, so a 2000 ms timer would never fire.
    if (!timer->isActive() || timer->interval() != milliseconds)
        timer->start(milliseconds);
}

} // namespace

DrawController::DrawController(MainWindow& window, MessageSink& messages, CancellableRead read,
                               std::string endpoint)
    : QObject(&window), m_window(window), m_messages(messages), m_read(std::move(read)),
      m_endpoint(std::move(endpoint)), m_pollWorker(&window), m_calibration(&window) {
    connect(window.control<QTimer>("计时时钟"), &QTimer::timeout, this, &DrawController::clockTick);
    connect(window.control<QTimer>("开奖时钟"), &QTimer::timeout, this, &DrawController::drawTimerEvent);
    connect(window.control<QTimer>("动画计时时钟"), &QTimer::timeout, this, &DrawController::animationEvent);
    // Switching the lottery tab reloads the full history for the new tab.
    connect(window.control<QTabBar>("彩种选择夹"), &QTabBar::currentChanged, this,
            [this] { startFetch(kFullHistoryCount); });
    connect(window.control<LinkLabel>("手动刷新记录超级链接框"), &LinkLabel::clicked, this, [this] {
        m_window.control<QLabel>("手动刷新记录超级链接框")->setText(kLoadingCaption);
        startFetch(kFullHistoryCount);
    });
    connect(window.control<LinkLabel>("换QQ接口超级链接框"), &LinkLabel::clicked, this, [this] {
        auto* link = m_window.control<QLabel>("换QQ接口超级链接框");
        const QString two = QStringLiteral("更换QQ和腾讯接口  2");
        link->setText(link->text() == two ? QStringLiteral("更换QQ和腾讯接口  1") : two);
        // Only when the selected tab's index is above 2 does the switch refetch; for the first
        // three tabs only the caption changes.
        if (m_window.control<QTabBar>("彩种选择夹")->currentIndex() > 2) {
            m_window.control<QLabel>("手动刷新记录超级链接框")->setText(kLoadingCaption);
            startFetch(kFullHistoryCount);
        }
    });
}

DrawController::~DrawController() = default;

PageRead DrawController::readerFor(const CancellationToken* token) const {
    // The read function and token are captured by value, and every URL read through the result
    // gets that worker's token.
    return [read = m_read, token](const std::string& url) { return read(url, token); };
}

void DrawController::startFetch(int count, StartWindow* startWindow) {
    m_pollWorker.start(
        [this, count, startWindow](const ui::UiHandover& ui) { fetchOn(ui, count, startWindow); });
}

bool DrawController::fetchOn(const ui::UiHandover& ui, int count, StartWindow* startWindow) {
    return fetchHistoryInWindow(ui, m_window, startWindow, readerFor(&ui.token()), m_endpoint, count);
}

void DrawController::runPlanWithHistory() {
    // With rowCount + 1 at least 10, that is nine rows or more, the plan runs on the shown
    // history; otherwise the full history is fetched first and the plan runs only if fetchOn
    // returns true.
    if (m_window.control<QTableWidget>("表格")->rowCount() + 1 >= 10) {
        runPlanInWindow(m_window, m_messages);
        return;
    }
    m_pollWorker.start([this](const ui::UiHandover& ui) {
        if (fetchOn(ui, kFullHistoryCount, nullptr))
            ui.apply([this] { runPlanInWindow(m_window, m_messages); });
    });
}

void DrawController::calibrate(const std::string& serviceAUrl) {
    auto* interval = m_window.control<QLabel>("时间间隔标签");
    interval->setText(qt(kCalibratingText));
    interval->repaint();
    m_calibration.start([this, serviceAUrl](const ui::UiHandover& ui) {
        const Calibration result = calibrateClock(readerFor(&ui.token()), serviceAUrl, m_clock);
        // Applied in one UI step: the clock timer starts and the failure message shows depending
        // on result.ok(), while the offset and labels are set either way.
        ui.apply([&] {
            m_clockOffset = result.clockOffset;
            if (result.ok())
                m_window.control<QTimer>("计时时钟")->start(1000);
            m_window.control<QLabel>("时间标签")->setText(qt(result.timeLabel));
            if (!result.ok())
                m_messages.show(qt(result.failureMessage));
            m_window.control<QLabel>("时间间隔标签")->setText(qt(result.intervalLabel));
        });
    });
}

void DrawController::clockTick() {
    // The shown time is the local clock shifted by the calibrated offset in seconds.
    const DateTime now = addSeconds(m_clock(), m_clockOffset);
    auto* clockLabel = m_window.control<QLabel>("时间标签");
    clockLabel->setText(qt(timeText(now)));
    // Measured from the label text just set to the next draw time shown in its label.
    const long long w = secondsBetween(clockLabel->text().toStdString(),
                                       m_window.control<QLabel>("下期时间标签")->text().toStdString());
    auto* countdown = m_window.control<QLabel>("计时标签");
    // Qualified because the member function has the same name; it gets the countdown caption and
    // the poll countdown and returns what to change.
    const ClockTick tick = ql::clockTick(w, countdown->text().toStdString(), m_pollCountdown);
    if (tick.caption)
        countdown->setText(QString::fromStdString(*tick.caption));
    // When overdue, the digits animate every 100 ms and drawTimerEvent polls every 2000 ms.
    if (tick.overdue) {
        setPeriod(m_window.control<QTimer>("动画计时时钟"), 100);
        setPeriod(m_window.control<QTimer>("开奖时钟"), 2000);
    }
    m_pollCountdown = tick.pollCountdown;
    if (tick.replacePoll) {
        setPeriod(m_window.control<QTimer>("动画计时时钟"), 100);
        startPoll();
    }
    if (tick.stopDrawTimer)
        m_window.control<QTimer>("开奖时钟")->stop();
}

void DrawController::drawTimerEvent() {
    auto* countdown = m_window.control<QLabel>("计时标签");
    countdown->setText(qt(kPollStartCaption));
    // The countdown is reset and the caption repainted before the poll starts.
    m_pollCountdown = kPollCountdownStart;
    countdown->repaint();
    startPoll();
}

void DrawController::animationEvent() {
    // Each tick puts a random digit from 0 to 9 on each of the five digit labels.
    std::uniform_int_distribution<int> digit(0, 9);
    for (const char* name : {"标1", "标2", "标3", "标4", "标5"})
        m_window.control<QLabel>(name)->setText(QString::number(digit(m_random)));
}

void DrawController::startPoll() {
    m_pollWorker.start([this](const ui::UiHandover& ui) { pollNewDraw(ui); });
}

void DrawController::pollNewDraw(const ui::UiHandover& ui) {
    QString before;
    // The first UI step stops the draw timer so the timer starts no new poll while this one runs,
    // and records the issue shown before; if apply returns false, the poll ends without fetching.
    if (!ui.apply([&] {
            m_window.control<QTimer>("开奖时钟")->stop();
            m_pollCountdown = kPollCountdownStart;
            auto* countdown = m_window.control<QLabel>("计时标签");
            countdown->setText(qt(kPollingCaption));
            countdown->repaint();
            before = m_window.control<QLabel>("期号标签")->text();
        }))
        return;
    // A count of 1 fetches only the latest draw.
    if (!fetchOn(ui, 1, nullptr))
        return;
    ui.apply([&] {
        auto* countdown = m_window.control<QLabel>("计时标签");
        // A changed issue label means a new draw: the animation stops, the row count is shown and
        // the plan runs; otherwise the draw timer restarts at 3000 ms, so drawTimerEvent polls
        // again.
        if (m_window.control<QLabel>("期号标签")->text() != before) {
            m_window.control<QTimer>("动画计时时钟")->stop();
            countdown->setText(qt(kDrawDoneCaption));
            m_window.control<QLabel>("记数标签")
                ->setText(QString::number(m_window.control<QTableWidget>("表格")->rowCount()));
            runPlanInWindow(m_window, m_messages);
            emit newDrawArrived();
        } else {
            m_window.control<QTimer>("开奖时钟")->start(3000);
            countdown->setText(qt(kOverdueCaption));
            countdown->repaint();
        }
    });
}

} // namespace ql::app
