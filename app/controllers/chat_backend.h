#pragma once
// The desktop the chat sender works on: the X11 windows when the program runs on an X11 display
// or, as a Wayland window, beside the X11 windows of XWayland; otherwise the reason why sending is
// unavailable.

#include "app/controllers/chat_sender.h"

namespace ql::app {

// How long a paste waits for the chat window to ask for the clipboard's content.
inline constexpr int kPasteWaitMs = 2000;

// `desktopClipboard` is the toolkit's clipboard; on XWayland the backend brings a clipboard of its
// own that serves the X11 side and reads the earlier text from the desktop's.
ChatBackend openChatBackend(ChatClassSetting chatClasses, Clipboard& desktopClipboard);

} // namespace ql::app
