#include "app/window_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWidget>

namespace ql::app {
namespace {

Q_LOGGING_CATEGORY(lcWindows, "qingluan.windows", QtWarningMsg)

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
        if (const auto* box = qobject_cast<const QMessageBox*>(widget))
            qCInfo(lcWindows).noquote() << "message box" << box->windowTitle() << "|" << box->text();
        else
            qCInfo(lcWindows).noquote()
                << "window shown" << widget->objectName() << "|" << widget->windowTitle();
        return false;
    }
};

} // namespace

void logShownWindows(QCoreApplication& application) {
    if (lcWindows().isInfoEnabled())
        application.installEventFilter(new WindowLog(&application));
}

} // namespace ql::app
