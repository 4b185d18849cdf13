#pragma once
// An X server of a test program's own: Xvfb on a display number it picks itself (-displayfd), so
// programs running side by side never collide. It ends with the object, or with the program when
// the program dies first.

#include <sys/types.h>

#include <string>

namespace ql::test {

class XvfbServer {
  public:
    // Starts Xvfb with a screen of `geometry` and waits until it takes connections (at most 30 s).
    explicit XvfbServer(const std::string& geometry = "1400x1024x24");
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

} // namespace ql::test
