#include "LaunchFeedback.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#endif

namespace {

constexpr char startupIdVariable[] = "DESKTOP_STARTUP_ID";
constexpr char activationTokenVariable[] = "XDG_ACTIVATION_TOKEN";

// What a launcher would misread in an unquoted value, which ends at the first space.
bool needsQuotes(const QByteArray &value) {
    return std::ranges::any_of(
        value, [](char byte) { return byte == ' ' || byte == '"' || byte == '\\'; });
}

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
// Sends `message` to the root window as startup notification messages: 20 bytes each, its NUL
// included, the first of type _NET_STARTUP_INFO_BEGIN and the others _NET_STARTUP_INFO.
void sendToRoot(xcb_connection_t *connection, xcb_window_t window, const QByteArray &message) {
    const auto atom = [connection](const char *name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection,
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    };
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    const xcb_atom_t begin = atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom("_NET_STARTUP_INFO");
    if (!tree || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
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
        xcb_send_event(connection, 0, tree->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
        event.type = more;
    }
    xcb_flush(connection);
}
#endif

} // namespace

LaunchFeedback LaunchFeedback::fromEnvironment() {
    LaunchFeedback launch;
    launch.m_startupId = qgetenv(startupIdVariable);
    if (!launch.m_startupId.isEmpty() && qEnvironmentVariableIsEmpty(activationTokenVariable)) {
        // Qt takes the token out of the environment once it has used it.
        launch.m_addedActivationToken = qputenv(activationTokenVariable, launch.m_startupId);
    }
    return launch;
}

QByteArray LaunchFeedback::removeMessage(const QByteArray &startupId) {
    QByteArray message = QByteArrayLiteral("remove: ID=\"");
    for (const char byte : startupId) {
        if (byte == '"' || byte == '\\')
            message += '\\';
        message += byte;
    }
    return message + '"';
}

void LaunchFeedback::restoreLaunchersEnvironment(AgentEnvironment &environment) const {
    if (m_addedActivationToken)
        environment.remove(activationTokenVariable);
}

void LaunchFeedback::windowShown(QWindow *window) const {
    if (m_startupId.isEmpty() || !needsQuotes(m_startupId) || window == nullptr)
        return;
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        sendToRoot(x11->connection(), static_cast<xcb_window_t>(window->winId()),
                   removeMessage(m_startupId));
#endif
}
