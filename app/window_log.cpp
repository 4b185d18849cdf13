#include "app/window_log.h"

#include "base/log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>

namespace ql::app {
namespace {

// Names each window and message box as it shows (QL_LOG=app), so a run without a screen can be
// followed from its log.
class WindowLog : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        const QString line = qobject_cast<const QMessageBox*>(widget)
                                 ? QStringLiteral("message box ") + widget->windowTitle() +
                                       QStringLiteral(" | ") + static_cast<const QMessageBox*>(widget)->text()
                                 : QStringLiteral("window shown ") + widget->objectName() +
                                       QStringLiteral(" | ") + widget->windowTitle();
        logLine(LogCategory::App, line.toStdString());
        return false;
    }
};

} // namespace

void logShownWindows(QCoreApplication& application) {
    if (logEnabled(LogCategory::App))
        application.installEventFilter(new WindowLog(&application));
}

} // namespace ql::app
