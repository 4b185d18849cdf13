#pragma once
// Opening an X11 display for the chat backend: the connection, its screen's root window and the
// mask of the bits a client may vary in its resource ids (the rest name the client).

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace ql {

struct X11Connection {
    xcb_connection_t* connection = nullptr; // null when the display could not be opened
    std::uint32_t root = 0;
    std::uint32_t idMask = 0;
};

// Connects to the display (empty: $DISPLAY); on failure `error` says which display failed.
X11Connection openX11Display(const std::string& display, std::string& error);

} // namespace ql
