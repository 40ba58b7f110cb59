#include "DesktopTextScale.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QVariant>

namespace {

// Long enough for a portal that D-Bus has to start first; a program that waits longer for a
// text size would seem not to start.
constexpr std::chrono::milliseconds portalTimeout(500);

} // namespace

qreal DesktopTextScale::unapplied() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return 1;
    return fromSettingsPortal(QDBusConnection::sessionBus(), portalTimeout);
}

qreal DesktopTextScale::fromSettingsPortal(const QDBusConnection &bus,
                                           std::chrono::milliseconds timeout) {
    // Read, not ReadOne: every version of the portal has it. It hands the value over wrapped in
    // one variant more than it declares.
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    question << QStringLiteral("org.gnome.desktop.interface")
             << QStringLiteral("text-scaling-factor");
    const QDBusMessage answer = bus.call(question, QDBus::Block, static_cast<int>(timeout.count()));
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() != 1)
        return 1;
    QVariant value = answer.arguments().constFirst();
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<double>())
        return 1;
    // The range GNOME's own setting allows.
    const double factor = value.toDouble();
    return factor >= 0.5 && factor <= 3 ? factor : 1;
}
