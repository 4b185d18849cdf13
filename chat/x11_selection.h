#pragma once
// The CLIPBOARD selection of an X11 display served by this program on a connection and a thread
// of its own, so that a paste is answered whatever the user-interface thread is doing (also while
// it waits for the paste, or reads the desktop's clipboard through the compositor, which may in
// turn ask this selection).

#include "chat/selection_owner.h"
#include "chat/window_system.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace ql {

struct X11Connection;

class X11Selection : public SelectionOwner {
  public:
    // Connects to the display (empty: $DISPLAY); null with `error` set when there is none.
    static std::unique_ptr<X11Selection> connect(const std::string& display, std::string& error);
    // Stops the thread; the selection ends with the connection.
    ~X11Selection() override;
    X11Selection(const X11Selection&) = delete;
    X11Selection& operator=(const X11Selection&) = delete;

    // Answers TARGETS with the formats' names and each format with its bytes (a format larger
    // than one X request is refused: the server takes 16 MiB with BIG-REQUESTS).
    void offer(std::vector<ClipboardFormat> formats) override;
    bool holdsClipboard() override;

    // Waits until a program that owns `window` has been given one of the formats of the current
    // offer, or `timeoutMs` has passed. True when it has.
    bool waitForPaste(WindowId window, int timeoutMs);

  private:
    explicit X11Selection(const X11Connection& display);
    std::string setUp();
    void serve();
    void answer(const void* request);
    std::uint32_t atom(const std::string& name);

    xcb_connection_t* m_connection;
    std::uint32_t m_root = 0;
    std::uint32_t m_window = 0;
    std::uint32_t m_idMask = 0;
    std::uint32_t m_clipboard = 0;
    std::uint32_t m_targets = 0;
    std::uint32_t m_atomType = 0;
    std::size_t m_maxPropertyBytes = 0;
    std::atomic<bool> m_stopping = false;

    std::mutex m_mutex;
    std::condition_variable m_pasted;
    std::vector<std::pair<std::uint32_t, ClipboardFormat>> m_formats; // with their target atoms
    bool m_held = false;
    std::vector<std::uint32_t> m_servedClients; // resource bases given a format of this offer
    std::thread m_thread;
};

} // namespace ql
