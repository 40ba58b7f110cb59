#include "SingleInstance.h"

#include "LaunchFeedback.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// The session's one instance owns the application's id on the session bus and answers
// org.freedesktop.Application there, as desktop applications do; a later start calls its
// Activate with the launcher's activation token (Wayland) or startup id (X11).

namespace {

QString applicationId() {
    return QStringLiteral("app.vesk.PrintAgentSetup");
}

QString objectPath() {
    return QStringLiteral("/app/vesk/PrintAgentSetup");
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

xcb_window_t rootOf(xcb_connection_t *connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Under X11 the window manager lets a window take the focus from the one in use when the
// request carries the time of the user's action that launched it, which the startup id ends
// with ("_TIME" and the X server's time).
void bringForwardOnX11(xcb_connection_t *connection, xcb_window_t window,
                       const QByteArray &startupId) {
    const xcb_window_t root = rootOf(connection);
    const QRegularExpressionMatch time =
        QRegularExpression(QStringLiteral("_TIME([0-9]+)$")).match(QString::fromUtf8(startupId));
    if (time.hasMatch()) {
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
    }
    xcb_flush(connection);
}

// The program's side of org.freedesktop.Application.
class ApplicationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    QPointer<QWidget> window;

public slots:
    void Activate(const QVariantMap &platformData) {
        if (window == nullptr)
            return;
        const QByteArray token =
            platformData.value(QStringLiteral("activation-token")).toByteArray();
        // Qt's Wayland plugin asks the compositor with this token, once, and drops it.
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token);
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
        const QByteArray startupId =
            platformData.value(QStringLiteral("desktop-startup-id")).toByteArray();
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 != nullptr && !startupId.isEmpty()) {
            bringForwardOnX11(x11->connection(), static_cast<xcb_window_t>(window->winId()),
                              startupId);
            LaunchFeedback::endLaunch(window->windowHandle(), startupId);
        }
    }
    // The program opens no files and has no actions: a start that asks for one is a start.
    void Open(const QStringList &uris, const QVariantMap &platformData) {
        Q_UNUSED(uris);
        Activate(platformData);
    }
    void ActivateAction(const QString &name, const QVariantList &parameter,
                        const QVariantMap &platformData) {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Activate(platformData);
    }
};

} // namespace

SingleInstance::Launch SingleInstance::launchFromEnvironment() {
    return {.activationToken = qgetenv("XDG_ACTIVATION_TOKEN"),
            .startupId = qgetenv("DESKTOP_STARTUP_ID")};
}

SingleInstance::SingleInstance(const Launch &launch) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto service = std::make_unique<ApplicationService>();
    // The object is there before the name, so that a start that finds the name can call it.
    if (!bus.registerObject(objectPath(), service.get(), QDBusConnection::ExportAllSlots))
        return;
    QVariantMap platformData;
    if (!launch.activationToken.isEmpty())
        platformData.insert(QStringLiteral("activation-token"),
                            QString::fromUtf8(launch.activationToken));
    if (!launch.startupId.isEmpty())
        platformData.insert(QStringLiteral("desktop-startup-id"),
                            QString::fromUtf8(launch.startupId));
    // The name may go between the two steps, when the program that held it ends: then this
    // start tries to take it again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed =
            bus.interface()->registerService(applicationId(),
                                             QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_service = std::move(service);
            return;
        }
        QDBusMessage activate = QDBusMessage::createMethodCall(
            applicationId(), objectPath(), QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("Activate"));
        activate << platformData;
        if (bus.call(activate).type() == QDBusMessage::ReplyMessage) {
            m_handedOver = true;
            bus.unregisterObject(objectPath());
            return;
        }
    }
    // Neither: this start runs on its own, as without a session bus.
    bus.unregisterObject(objectPath());
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::serve(QWidget &window) {
    if (auto *service = static_cast<ApplicationService *>(m_service.get()))
        service->window = &window;
}

#include "SingleInstanceLinux.moc"
