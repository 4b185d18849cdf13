#pragma once
// The desktop the chat sender works on: the X11 windows when the program runs on an X11 display
// or, as a Wayland window, beside the X11 windows of XWayland; otherwise the reason why sending is
// unavailable.

#include "app/chat_settings.h"
#include "chat/clipboard.h"
#include "chat/window_system.h"

#include <memory>
#include <string>

namespace ql::app {

// The desktop's windows for chat sending; without them, why sending is unavailable.
struct ChatBackend {
    std::unique_ptr<WindowSystem> windows;
    std::string unavailable;
    ChatClassSetting chatClasses = defaultChatClassSetting();
    // The clipboard the sends go through where the backend serves it itself; else the desktop's.
    std::unique_ptr<Clipboard> clipboard;
};

// How long a paste waits for the chat window to ask for the clipboard's content.
inline constexpr int kPasteWaitMs = 2000;

// `desktopClipboard` is the toolkit's clipboard; on XWayland the backend brings a clipboard of its
// own that serves the X11 side and reads the earlier text from the desktop's.
ChatBackend openChatBackend(ChatClassSetting chatClasses, Clipboard& desktopClipboard);

} // namespace ql::app
