#pragma once
// The desktop's windows on an X11 server, over xcb with the XTEST extension: top-level windows
// from _NET_CLIENT_LIST (the root's children without a window manager), the paste and the Enter key
// as XTest key presses into the focused target window.

#include "chat/window_system.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace ql {

struct X11Connection;

class X11WindowSystem : public WindowSystem {
  public:
    // Connects to the display (empty: $DISPLAY). Null with `error` set when there is no X server
    // or it cannot take key presses from programs (no XTEST).
    static std::unique_ptr<X11WindowSystem> connect(const std::string& display, std::string& error);
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    // Windows in _NET_CLIENT_LIST order (the order they were first shown) or, without one, the
    // root's children from the bottom of the stack up, each frame a window manager made replaced
    // by the program's window in it. Title from _NET_WM_NAME or
    // WM_NAME, class the second part of WM_CLASS, owner from WM_TRANSIENT_FOR.
    std::vector<TopLevelWindow> topLevelWindows() override;
    WindowId findWindow(const WindowClasses& classes, std::string_view title) override;
    // Gives the window the input focus, presses Ctrl+V, and gives the focus back once the window
    // has had the keys (false when it was not seen to get them within half a second); then the
    // paste service lets the clipboard's owner serve the window.
    bool paste(WindowId window) override;
    bool pressEnter(WindowId window) override;

    // The clipboard belongs to the program's toolkit, which answers a pasting window's request
    // from its own event loop: `serve` runs that loop until the window has had the content.
    void setPasteService(std::function<void(WindowId)> serve) { m_pasteService = std::move(serve); }

    // Whether `xcbEvent`, an event of the clipboard owner's X connection, asks for the CLIPBOARD
    // content itself (not its list of formats) for a program that owns `window`.
    bool isPasteRequest(const void* xcbEvent, WindowId window) const;

  private:
    struct Key {
        std::uint8_t code;
        bool press;
    };
    explicit X11WindowSystem(const X11Connection& display);
    std::string setUp();
    bool pressKeys(WindowId window, std::initializer_list<Key> keys);
    void activate(std::uint32_t window);
    std::vector<std::uint32_t> clientWindows();
    std::vector<std::uint32_t> childrenOf(std::uint32_t window);
    bool hasWmState(std::uint32_t window);
    std::uint32_t clientBelow(std::uint32_t frame, int depth);
    std::vector<std::uint32_t> listenForKeys(std::uint32_t window);
    bool waitForKey(std::uint8_t code, bool press, const std::vector<std::uint32_t>& windows);
    void sync();

    xcb_connection_t* m_connection;
    std::uint32_t m_root = 0;
    std::uint32_t m_idMask = 0;
    std::uint32_t m_clientList = 0;
    std::uint32_t m_activeWindow = 0;
    std::uint32_t m_netWmName = 0;
    std::uint32_t m_utf8String = 0;
    std::uint32_t m_clipboard = 0;
    std::uint32_t m_targets = 0;
    std::uint32_t m_timestamp = 0;
    std::uint32_t m_wmState = 0;
    std::uint8_t m_control = 0;
    std::uint8_t m_v = 0;
    std::uint8_t m_return = 0;
    std::function<void(WindowId)> m_pasteService;
};

} // namespace ql
