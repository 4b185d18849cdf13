#include "app/controllers/chat_backend.h"

#include "ui/qt_text.h"

#include <QGuiApplication>

#include <ql_build_settings.h>

#include <cstdlib>

#ifdef QL_CHAT_X11
#include "chat/x11_selection.h"
#include "chat/x11_window_system.h"
#include "ui/native_event_wait.h"
#include "ui/served_clipboard.h"
#endif

namespace ql::app {

#ifdef QL_CHAT_X11
namespace {

// The program's own window is an X11 window: Qt owns the clipboard and answers the chat window's
// request for it from its event loop.
void openOnX11(ChatBackend& backend) {
    std::string error;
    std::unique_ptr<X11WindowSystem> x11 = X11WindowSystem::connect({}, error);
    if (!x11) {
        backend.unavailable = error;
        return;
    }
    x11->setPasteService([windows = x11.get()](WindowId window) {
        ui::processEventsUntilNative(
            "xcb_generic_event_t", [&](const void* event) { return windows->isPasteRequest(event, window); },
            kPasteWaitMs);
    });
    backend.windows = std::move(x11);
}

// The program's own window is a Wayland window and the chat windows are X11 windows of XWayland
// ($DISPLAY): the program serves the X11 clipboard itself, whatever the compositor bridges.
void openOnXWayland(ChatBackend& backend, const std::string& display, Clipboard& desktopClipboard) {
    std::string error;
    std::unique_ptr<X11WindowSystem> x11 = X11WindowSystem::connect(display, error);
    std::unique_ptr<X11Selection> selection = x11 ? X11Selection::connect(display, error) : nullptr;
    if (!x11 || !selection) {
        backend.unavailable = error;
        return;
    }
    x11->setPasteService(
        [served = selection.get()](WindowId window) { served->waitForPaste(window, kPasteWaitMs); });
    backend.windows = std::move(x11);
    backend.clipboard = std::make_unique<ui::ServedClipboard>(std::move(selection), desktopClipboard);
}

} // namespace
#endif

ChatBackend openChatBackend(ChatClassSetting chatClasses, Clipboard& desktopClipboard) {
    ChatBackend backend;
    backend.chatClasses = std::move(chatClasses);
#ifdef QL_CHAT_X11
    const QString platform = QGuiApplication::platformName();
    const char* display = std::getenv("DISPLAY");
    if (platform == QStringLiteral("xcb")) {
        openOnX11(backend);
    } else if (platform.startsWith(QStringLiteral("wayland")) && display && *display) {
        openOnXWayland(backend, display, desktopClipboard);
    } else if (platform.startsWith(QStringLiteral("wayland"))) {
        backend.unavailable = "当前是Wayland桌面，没有XWayland（DISPLAY未设置）";
    } else {
        backend.unavailable = "当前是" + platform.toStdString() + "桌面";
    }
#else
    (void)desktopClipboard;
    backend.unavailable = "本程序构建时没有X11支持";
#endif
    return backend;
}

} // namespace ql::app
