#pragma once
// A desktop in memory for tests: top-level windows in opening order, each behaving like a chat
// window that pastes the memory clipboard on Ctrl+V and sends its input on Enter.

#include "chat/chat_windows.h"
#include "chat/clipboard.h"
#include "chat/window_system.h"

#include <ql_build_settings.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ql {

// What a chat window sent on one Enter: the texts and the last picture pasted since the one before.
struct ChatMessage {
    std::string text;
    std::optional<Picture> picture;
    bool operator==(const ChatMessage&) const = default;
};

class MemoryWindowSystem : public WindowSystem {
  public:
    explicit MemoryWindowSystem(const MemoryClipboard& clipboard) : m_clipboard(clipboard) {}

    WindowId open(std::string title, std::string className = std::string(build::kChatWindowClass),
                  WindowId owner = kNoWindow);
    void close(WindowId window);
    // The messages the window sent, also after it was closed.
    const std::vector<ChatMessage>& sent(WindowId window) const;
    // Deliveries so far, pastes and Enters, to any window.
    int deliveries() const { return m_deliveries; }
    // Runs when a paste is about to be delivered (a test closes the window there).
    std::function<void(WindowId)> beforePaste;

    std::vector<TopLevelWindow> topLevelWindows() override;
    WindowId findWindow(const WindowClasses& classes, std::string_view title) override;
    bool paste(WindowId window) override;
    bool pressEnter(WindowId window) override;

  private:
    struct Window {
        TopLevelWindow info;
        bool open = true;
        ChatMessage input;
        std::vector<ChatMessage> sent;
    };
    Window* openWindow(WindowId window);

    const MemoryClipboard& m_clipboard;
    std::vector<Window> m_windows;
    int m_deliveries = 0;
};

} // namespace ql
