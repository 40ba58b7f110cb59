// What a launcher hears of the programs it started under X11: every startup notification
// message sent to the root window of the display DISPLAY names, one a line, as it was sent,
// once the 20-byte pieces of each sender are put together.
//
//     startup-monitor
//
// Prints "ready" once it listens, and runs until it is ended or the display goes.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

int run() {
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("startup-monitor: no display\n", stderr);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; index < screenNumber; ++index)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    // Messages to the root go to whoever listens for its property changes.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::puts("ready");
    std::fflush(stdout);

    // Each sender's message so far, by the window it names.
    std::map<xcb_window_t, std::string> pending;
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            continue;
        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (message->format != 8 || (message->type != begin && message->type != more))
            continue;
        std::string &text = pending[message->window];
        if (message->type == begin)
            text.clear();
        const auto *bytes = reinterpret_cast<const char *>(message->data.data8);
        const size_t length = strnlen(bytes, 20);
        text.append(bytes, length);
        if (length < 20) {
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
            pending.erase(message->window);
        }
    }
    return 0;
}

} // namespace

int main() {
    try {
        return run();
    } catch (...) {
        std::fputs("startup-monitor: out of memory\n", stderr);
        return 1;
    }
}
