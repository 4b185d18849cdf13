#pragma once
// The X11 desktop of the chat tests: an Xvfb server of their own on a display number it picks, or a
// headless Wayland compositor with XWayland, and the test chat client (chat_client.cpp) showing
// windows on it.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ql::test {

class XvfbServer {
  public:
    // Starts Xvfb on a free display and waits until it takes connections (at most 20 s).
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool started() const { return !m_display.empty(); }
    const std::string& display() const { return m_display; } // ":N"
    const std::string& error() const { return m_error; }

  private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

#if defined(WESTON_PROGRAM)
// A weston with XWayland in a runtime folder of its own, drawn into a window of an X server (its
// headless backend has no seat, and without a seat there is no clipboard): a Wayland socket for the
// program's window and an X display, started with the first X client, for the chat client's.
class WestonServer {
  public:
    // Starts weston on `hostDisplay` and waits until both the Wayland socket and the X display are
    // announced (at most 20 s).
    explicit WestonServer(const std::string& hostDisplay);
    ~WestonServer();
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;

    bool started() const { return !m_display.empty(); }
    const std::string& runtimeFolder() const { return m_runtimeFolder; } // XDG_RUNTIME_DIR
    const std::string& socket() const { return m_socket; }               // WAYLAND_DISPLAY
    const std::string& display() const { return m_display; }             // DISPLAY, ":N"
    const std::string& error() const { return m_error; }

  private:
    pid_t m_pid = -1;
    std::string m_runtimeFolder;
    std::string m_socket = "ql-chat-wayland";
    std::string m_display;
    std::string m_error;
};
#endif

// One line of the client's log: what a window sent on Return.
struct ChatLogEntry {
    std::string title;
    std::string text;    // unescaped
    std::string picture; // "WxH checksum=... background=RRGGBB", empty for text only
};

class ChatClientProcess {
  public:
    // Starts the client with windows given as "kind:title" and waits until they are shown.
    explicit ChatClientProcess(const std::vector<std::string>& windows,
                               const std::vector<std::string>& options = {});
    ~ChatClientProcess();
    ChatClientProcess(const ChatClientProcess&) = delete;
    ChatClientProcess& operator=(const ChatClientProcess&) = delete;

    bool started() const { return !m_windows.empty(); }
    // The X window of the client's window with the title (0 when none).
    std::uint32_t window(const std::string& title) const;
    std::vector<ChatLogEntry> log() const;
    // What the client wrote on its standard output and error (why a paste failed).
    std::string output() const;

  private:
    pid_t m_pid = -1;
    std::string m_folder;
    std::vector<std::pair<std::string, std::uint32_t>> m_windows;
};

} // namespace ql::test
