#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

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
        LaunchFeedback::bringForward(
            window->windowHandle(),
            platformData.value(QStringLiteral("desktop-startup-id")).toByteArray());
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

SingleInstance::SingleInstance(const LaunchFeedback &launch) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto service = std::make_unique<ApplicationService>();
    // The object is there before the name, so that a start that finds the name can call it.
    if (!bus.registerObject(objectPath(), service.get(), QDBusConnection::ExportAllSlots))
        return;
    QVariantMap platformData;
    if (!launch.activationToken().isEmpty())
        platformData.insert(QStringLiteral("activation-token"),
                            QString::fromUtf8(launch.activationToken()));
    if (!launch.startupId().isEmpty())
        platformData.insert(QStringLiteral("desktop-startup-id"),
                            QString::fromUtf8(launch.startupId()));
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
