#include "chat/x11_connection.h"

#include <xcb/xcb.h>

namespace ql {

X11Connection openX11Display(const std::string& display, std::string& error) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "连接不上X11显示服务器" + (display.empty() ? std::string() : "（" + display + "）");
        return {};
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen && it.rem > 1; ++i)
        xcb_screen_next(&it);
    return {connection, it.data->root, setup->resource_id_mask};
}

} // namespace ql
