#pragma once
// The desktop's top-level windows as the chat sender needs them: listing, finding by class and
// title, and delivering the paste and the Enter key. An X11 backend serves real desktops, a memory
// one the tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

using WindowId = std::uint64_t;
inline constexpr WindowId kNoWindow = 0;

// The window classes that mark a chat window, in the user's order.
using WindowClasses = std::vector<std::string>;

struct TopLevelWindow {
    WindowId id = kNoWindow;
    std::string title;          // UTF-8, as the window system reports it
    std::string className;      // the window class a program gives its windows
    WindowId owner = kNoWindow; // the window a dialog or popup belongs to; none for a main window
};

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;
    // Every top-level window in the window system's order.
    virtual std::vector<TopLevelWindow> topLevelWindows() = 0;
    // The first top-level window of one of the classes whose title equals `title` exactly;
    // kNoWindow when none.
    virtual WindowId findWindow(const WindowClasses& classes, std::string_view title) = 0;
    // Ctrl+V into the window, returning when the window system has delivered it and the window
    // has had the clipboard's content. False when the window is gone.
    virtual bool paste(WindowId window) = 0;
    // Enter into the window, returning when the window system has delivered it. False when the
    // window is gone.
    virtual bool pressEnter(WindowId window) = 0;
};

} // namespace ql
