#pragma once
// The desktop the chat sender works on: the X11 windows when the program runs on an X11 display,
// otherwise the reason why sending is unavailable.

#include "app/controllers/chat_sender.h"

namespace ql::app {

// How long a paste waits for the chat window to ask for the clipboard's content.
inline constexpr int kPasteWaitMs = 2000;

ChatBackend openChatBackend();

} // namespace ql::app
