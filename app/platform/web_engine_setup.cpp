#include "app/platform/web_engine_setup.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>

#include <unistd.h>

QT_BEGIN_NAMESPACE
// Exported by Qt Gui for Qt's own modules; the engine reads the context it sets.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace ql::app {

void prepareWebEngine() {
    static const bool prepared = [] {
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The engine is loaded long after the application started, too late for Qt's shared
        // OpenGL contexts: the browser draws through Qt Quick's software renderer instead.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // The engine still reads the format of a global share context at start-up, even when it
        // draws without OpenGL; give it one (a context that cannot be created still has a format).
        if (!QOpenGLContext::globalShareContext()) {
            auto* context = new QOpenGLContext(qApp);
            context->create();
            qt_gl_set_global_share_context(context);
        }
        return true;
    }();
    (void)prepared;
}

} // namespace ql::app
