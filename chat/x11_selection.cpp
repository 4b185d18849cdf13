#include "chat/x11_selection.h"

#include "base/log.h"
#include "chat/x11_connection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace ql {
namespace {

// The request that writes a property has a 24-byte head; the rest of the largest request is data.
constexpr std::size_t kChangePropertyHead = 24;

} // namespace

std::unique_ptr<X11Selection> X11Selection::connect(const std::string& display, std::string& error) {
    const X11Connection opened = openX11Display(display, error);
    if (!opened.connection)
        return nullptr;
    std::unique_ptr<X11Selection> selection(new X11Selection(opened));
    error = selection->setUp();
    if (!error.empty())
        return nullptr;
    selection->m_thread = std::thread([raw = selection.get()] { raw->serve(); });
    return selection;
}

X11Selection::X11Selection(const X11Connection& display)
    : m_connection(display.connection), m_root(display.root), m_idMask(display.idMask) {}

X11Selection::~X11Selection() {
    if (m_thread.joinable()) {
        // The serving thread waits for events: one from this program to its own window ends it.
        m_stopping = true;
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = m_window;
        wake.type = m_targets;
        xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&wake));
        xcb_flush(m_connection);
        m_thread.join();
    }
    xcb_disconnect(m_connection);
}

std::uint32_t X11Selection::atom(const std::string& name) {
    const auto reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    const std::uint32_t value = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

std::string X11Selection::setUp() {
    m_clipboard = atom("CLIPBOARD");
    m_targets = atom("TARGETS");
    if (m_clipboard == XCB_ATOM_NONE || m_targets == XCB_ATOM_NONE)
        return "X11显示服务器没有回应";
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // With BIG-REQUESTS (every current server) the limit is far above a plan's picture.
    m_maxPropertyBytes =
        static_cast<std::size_t>(xcb_get_maximum_request_length(m_connection)) * 4 - kChangePropertyHead;
    xcb_flush(m_connection);
    return xcb_connection_has_error(m_connection) ? "X11显示服务器没有回应" : std::string();
}

void X11Selection::offer(std::vector<ClipboardFormat> formats) {
    std::vector<std::pair<std::uint32_t, ClipboardFormat>> named;
    for (ClipboardFormat& format : formats)
        named.emplace_back(atom(format.target), std::move(format));
    {
        const std::lock_guard lock(m_mutex);
        m_formats = std::move(named);
        m_servedClients.clear();
    }
    xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    if (logEnabled(LogCategory::Chat))
        logLine(LogCategory::Chat,
                "took the clipboard with " + std::to_string(m_formats.size()) + " formats");
}

bool X11Selection::holdsClipboard() {
    const auto reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
    const bool held = reply && reply->owner == m_window;
    std::free(reply);
    return held;
}

bool X11Selection::waitForPaste(WindowId window, int timeoutMs) {
    const std::uint32_t client = static_cast<std::uint32_t>(window) & ~m_idMask;
    std::unique_lock lock(m_mutex);
    const bool pasted = m_pasted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::find(m_servedClients.begin(), m_servedClients.end(), client) != m_servedClients.end();
    });
    if (!pasted && logEnabled(LogCategory::Chat))
        logLine(LogCategory::Chat, "client " + std::to_string(client) +
                                       " asked for no clipboard content within " + std::to_string(timeoutMs) +
                                       " ms");
    return pasted;
}

void X11Selection::serve() {
    // xcb_wait_for_event also wakes when another thread's reply wait has read the event.
    while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST)
            answer(event);
        std::free(event);
        if (m_stopping)
            return;
    }
}

void X11Selection::answer(const void* event) {
    const auto* request = static_cast<const xcb_selection_request_event_t*>(event);
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = XCB_ATOM_NONE; // refused unless answered below
    // Clients from before the current conventions name no property: the target is used.
    const xcb_atom_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
    bool served = false;
    {
        const std::lock_guard lock(m_mutex);
        if (request->selection == m_clipboard && request->target == m_targets) {
            std::vector<xcb_atom_t> targets{m_targets};
            for (const auto& [target, format] : m_formats)
                targets.push_back(target);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(targets.size()),
                                targets.data());
            notify.property = property;
        } else if (request->selection == m_clipboard) {
            for (const auto& [target, format] : m_formats) {
                if (target != request->target || format.bytes.size() > m_maxPropertyBytes)
                    continue;
                // The bytes carry the format's own name as their type, as toolkits do.
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property, target,
                                    8, static_cast<std::uint32_t>(format.bytes.size()), format.bytes.data());
                notify.property = property;
                m_servedClients.push_back(request->requestor & ~m_idMask);
                served = true;
                break;
            }
        }
    }
    if (logEnabled(LogCategory::Chat))
        logLine(LogCategory::Chat, std::string(notify.property == XCB_ATOM_NONE ? "refused" : "answered") +
                                       " clipboard request for atom " + std::to_string(request->target) +
                                       " from client " + std::to_string(request->requestor & ~m_idMask) +
                                       " at " + std::to_string(request->time));
    xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(m_connection);
    if (served)
        m_pasted.notify_all();
}

} // namespace ql
