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
    : m_page(page), m_clock(clock), m_messages(messages), m_read(std::move(read)),
      m_worker(&page, workerFailureReport(messages)) {}

ClockCalibration::~ClockCalibration() {
    stop();
}

void ClockCalibration::stop() {
    m_worker.stop();
}

void ClockCalibration::calibrate(const std::string& serviceAUrl) {
    QLabel* interval = m_page.clockInterval;
    interval->setText(ui::qt(kCalibratingText));
    interval->repaint();
    // The clock the draw clock runs on, so a test's clock is calibrated too.
    m_worker.start([this, serviceAUrl, clock = m_clock.clock()](const ui::UiHandover& ui) {
        const CancellationToken* token = &ui.token();
        const PageRead read = [this, token](const std::string& url, std::size_t replyLimit) {
            return m_read(url, replyLimit, token);
        };
        const Calibration result = calibrateClock(read, serviceAUrl, clock);
        const bool applied = ui.apply([&] {
            m_clock.setClockOffset(result.clockOffset);
            if (result.ok())
                m_clock.start();
            m_clock.showTime(result.timeLabel);
            m_page.clockInterval->setText(ui::qt(result.intervalLabel));
        });
        if (applied && !result.ok())
            PostedMessages(m_messages, ui).show(ui::qt(result.failureMessage));
    });
}

} // namespace ql::app
