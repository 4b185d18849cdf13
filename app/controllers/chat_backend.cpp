#include "app/controllers/chat_backend.h"

#include "ui/qt_text.h"

#include <QGuiApplication>

#include <ql_build_settings.h>

#ifdef QL_CHAT_X11
#include "chat/x11_window_system.h"
#include "ui/native_event_wait.h"
#endif

namespace ql::app {

ChatBackend openChatBackend() {
    ChatBackend backend;
    backend.chatClass = std::string(build::kChatWindowClass);
#ifdef QL_CHAT_X11
    // Pasting needs the desktop's clipboard, which Qt reaches on X11 only through its xcb platform.
    const QString platform = QGuiApplication::platformName();
    if (platform != QStringLiteral("xcb")) {
        backend.unavailable = "当前是" + platform.toStdString() + "桌面";
        return backend;
    }
    std::string error;
    std::unique_ptr<X11WindowSystem> x11 = X11WindowSystem::connect({}, error);
    if (!x11) {
        backend.unavailable = error;
        return backend;
    }
    // Qt answers the chat window's request for the clipboard from its event loop.
    x11->setPasteService([windows = x11.get()](WindowId window) {
        ui::processEventsUntilNative(
            "xcb_generic_event_t", [&](const void* event) { return windows->isPasteRequest(event, window); },
            kPasteWaitMs);
    });
    backend.windows = std::move(x11);
#else
    backend.unavailable = "本程序构建时没有X11支持";
#endif
    return backend;
}

} // namespace ql::app
