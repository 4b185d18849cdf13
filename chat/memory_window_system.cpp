#include "chat/memory_window_system.h"

#include <utility>

namespace ql {

WindowId MemoryWindowSystem::open(std::string title, std::string className, WindowId owner) {
    const WindowId id = m_windows.size() + 1;
    m_windows.push_back({{id, std::move(title), std::move(className), owner}, true, {}, {}});
    return id;
}

void MemoryWindowSystem::close(WindowId window) {
    if (Window* found = openWindow(window))
        found->open = false;
}

const std::vector<ChatMessage>& MemoryWindowSystem::sent(WindowId window) const {
    return m_windows.at(window - 1).sent;
}

MemoryWindowSystem::Window* MemoryWindowSystem::openWindow(WindowId window) {
    if (window == kNoWindow || window > m_windows.size() || !m_windows[window - 1].open)
        return nullptr;
    return &m_windows[window - 1];
}

std::vector<TopLevelWindow> MemoryWindowSystem::topLevelWindows() {
    std::vector<TopLevelWindow> windows;
    for (const Window& window : m_windows) {
        if (window.open)
            windows.push_back(window.info);
    }
    return windows;
}

WindowId MemoryWindowSystem::findWindow(const WindowClasses& classes, std::string_view title) {
    return firstWindow(topLevelWindows(), classes, title);
}

bool MemoryWindowSystem::paste(WindowId window) {
    if (beforePaste)
        beforePaste(window);
    Window* target = openWindow(window);
    if (!target)
        return false;
    ++m_deliveries;
    if (m_clipboard.picture())
        target->input.picture = m_clipboard.picture();
    else
        target->input.text += m_clipboard.text();
    return true;
}

bool MemoryWindowSystem::pressEnter(WindowId window) {
    Window* target = openWindow(window);
    if (!target)
        return false;
    ++m_deliveries;
    if (!target->input.text.empty() || target->input.picture)
        target->sent.push_back(std::exchange(target->input, {}));
    return true;
}

} // namespace ql
