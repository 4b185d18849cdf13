#pragma once
// "校准时间": the clock's offset from time service A, read on a worker while the window stays live;
// the offset and the corrected time go to the draw clock, the offset as text to `时间间隔标签`.

#include "app/controllers/later_messages.h"
#include "base/cancellation.h"
#include "base/page_read.h"
#include "ui/worker.h"

#include <QObject>

#include <functional>
#include <string>

namespace ql {
struct Calibration;
}

namespace ql::app {

class DrawClockController;
class SettingsPage;

class ClockCalibration : public QObject {
    Q_OBJECT
  public:
    using Read = std::function<PageReply(const std::string&, std::size_t, const CancellationToken*)>;

    ClockCalibration(SettingsPage& page, DrawClockController& clock, MessageSink& messages, Read read);
    ~ClockCalibration() override; // stops its worker first

    void calibrate(const std::string& serviceAUrl);
    void stop();

  private:
    // On the user-interface thread: the worker's result goes to the clock and the page.
    void calibrated(const Calibration& result);

    SettingsPage& m_page;
    DrawClockController& m_clock;
    LaterMessages m_laterMessages; // the failure's box comes after the result is shown
    Read m_read;
    ui::WorkerSlot m_worker;
};

} // namespace ql::app
