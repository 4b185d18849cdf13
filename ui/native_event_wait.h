#pragma once
// Letting the event loop run, user input held back, until the window system delivers a native
// event that matches: the clipboard is served from the event loop while a paste waits for it.

#include <functional>

namespace ql::ui {

// Processes events (no mouse or key input) until `matches` accepts a native event of the type
// (Qt's name for it, "xcb_generic_event_t" on X11), or `timeoutMs` has passed. The matched event
// is still handled as usual. True when one matched.
bool processEventsUntilNative(const char* eventType, const std::function<bool(const void* event)>& matches,
                              int timeoutMs);

} // namespace ql::ui
