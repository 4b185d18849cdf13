/*
 * Calibrates the draw clock against time service A. `calibrate` shows the calibrating text, then a
 * worker reads the service through `m_read` with that worker's cancellation token. The worker
 * delivers the `Calibration` to `calibrated` on the user-interface thread, which writes it to the
 * clock and the page.
 */
#include "app/controllers/clock_calibration.h"

#include "app/controllers/draw_clock_controller.h"
#include "app/pages/settings_page.h"
#include "app/widgets/message_sink.h"
#include "net/network_time.h"
#include "ui/qt_text.h"

#include <QLabel>

namespace ql::app {

ClockCalibration::ClockCalibration(SettingsPage& page, DrawClockController& clock, MessageSink& messages,
                                   Read read)
    : m_page(page), m_clock(clock), m_laterMessages(messages, *this), m_read(std::move(read)),
      m_worker(this, workerFailureReport(messages)) {}

ClockCalibration::~ClockCalibration() {
    stop();
}

void ClockCalibration::stop() {
    m_worker.stop();
}

void ClockCalibration::calibrate(const std::string& serviceAUrl) {
    QLabel* interval = m_page.clockInterval;
    interval->setText(ui::qt(kCalibratingText));
    // Paints the label now rather than at the next event-loop pass, so the text is up before the
    // worker starts.
    interval->repaint();
    // The clock the draw clock runs on, so a test's clock is calibrated too.
    m_worker.start([this, serviceAUrl, clock = m_clock.clock(), read = m_read](const ui::WorkerLink& link) {
        const CancellationToken* token = &link.token();
        const PageRead pageRead = [&read, token](const std::string& url, std::size_t replyLimit) {
            return read(url, replyLimit, token);
        };
        Calibration result = calibrateClock(pageRead, serviceAUrl, clock);
        link.deliver([this, result = std::move(result)] { calibrated(result); });
    });
}

void ClockCalibration::calibrated(const Calibration& result) {
    // The offset is applied even when the calibration failed; only a success starts the one-second
    // clock.
    m_clock.setClockOffset(result.clockOffset);
    if (result.ok())
        m_clock.start();
    m_clock.showTime(result.timeLabel);
    m_page.clockInterval->setText(ui::qt(result.intervalLabel));
    if (!result.ok())
        m_laterMessages.show(ui::qt(result.failureMessage));
}

} // namespace ql::app
