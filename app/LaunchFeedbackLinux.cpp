#include "LaunchFeedback.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// What a launcher would misread in an unquoted value, which ends at the first space.
bool needsQuotes(const QByteArray &value) {
    return std::ranges::any_of(
        value, [](char byte) { return byte == ' ' || byte == '"' || byte == '\\'; });
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The root window of the screen `window` is on.
xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window) {
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    return tree ? tree->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// Sends `message` to the root window as startup notification messages: 20 bytes each, its NUL
// included, the first of type _NET_STARTUP_INFO_BEGIN and the others _NET_STARTUP_INFO.
void sendToRoot(xcb_connection_t *connection, xcb_window_t window, const QByteArray &message) {
    const xcb_window_t root = rootOf(connection, window);
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    if (root == XCB_WINDOW_NONE || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    constexpr qsizetype piece = 20;
    const qsizetype length = message.size() + 1;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = window;
    event.type = begin;
    for (qsizetype sent = 0; sent < length; sent += piece) {
        std::memset(event.data.data8, 0, piece);
        std::memcpy(event.data.data8, message.constData() + sent,
                    static_cast<size_t>(std::min(piece, message.size() - sent)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
        event.type = more;
    }
    xcb_flush(connection);
}

// Asks the window manager to give `window` the focus. It lets a window take it from the one in
// use when the request carries the time of the user's action that launched it, which the
// startup ID ends with ("_TIME" and the X server's time).
void activate(xcb_connection_t *connection, xcb_window_t window, const QByteArray &startupId) {
    const QRegularExpressionMatch time =
        QRegularExpression(QStringLiteral("_TIME([0-9]+)$")).match(QString::fromUtf8(startupId));
    const xcb_window_t root = rootOf(connection, window);
    if (!time.hasMatch() || root == XCB_WINDOW_NONE)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1; // asked by an application
    event.data.data32[1] = time.captured(1).toUInt();
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

} // namespace

void LaunchFeedback::windowShown(QWindow *window) const {
    if (!m_startupId.isEmpty() && needsQuotes(m_startupId))
        endLaunch(window, m_startupId);
}

void LaunchFeedback::endLaunch(QWindow *window, const QByteArray &startupId) {
    if (window == nullptr)
        return;
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        sendToRoot(x11->connection(), static_cast<xcb_window_t>(window->winId()),
                   removeMessage(startupId));
}

void LaunchFeedback::bringForward(QWindow *window, const QByteArray &startupId) {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (window == nullptr || x11 == nullptr || startupId.isEmpty())
        return;
    activate(x11->connection(), static_cast<xcb_window_t>(window->winId()), startupId);
    endLaunch(window, startupId);
}
