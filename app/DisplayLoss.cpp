#include "DisplayLoss.h"

#include "CompositorSocket.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QString>
#include <QVersionNumber>

#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

std::function<void()> *armed = nullptr;
// Held while the reaction runs: whoever else would end the program meanwhile, another thread of
// the plugin or exit() after its warning, waits for it.
std::mutex reacting;
QtMessageHandler previousHandler = nullptr;
// Whether the Wayland plugin connects again when its connection breaks, read once Qt has chosen
// its platform.
bool pluginReconnects = false;

void react() {
    const std::scoped_lock lock(reacting);
    if (std::function<void()> *reaction = std::exchange(armed, nullptr))
        (*reaction)();
}

// As Qt's plugin decides: any value of the variable asks for it, which the plugin reads from 6.6
// on (6.4 does not reconnect).
bool waylandPluginReconnects() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
           qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT") &&
           QLibraryInfo::version() >= QVersionNumber(6, 6);
}

// What the plugins say just before they end the program; the Wayland one says nothing else
// before its _exit(). A plugin that reconnects says it first, and ends the program only when
// no compositor answers: then the screens go too, but not when Qt had none ready yet.
bool announcesDisplayLoss(QtMsgType type, const QString &message) {
    if (type != QtWarningMsg)
        return false;
    if (message.startsWith(QLatin1String("The Wayland connection")))
        return !pluginReconnects || !compositorAnswers();
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
    if (announcesDisplayLoss(type, message))
        react();
}

} // namespace

DisplayLoss::DisplayLoss(std::function<void()> reaction)
    : m_reaction(std::move(reaction)) {
    static const bool registered = [] {
        previousHandler = qInstallMessageHandler(onMessage);
        return std::atexit(react) == 0;
    }();
    (void)registered;
    pluginReconnects = waylandPluginReconnects();
    if (pluginReconnects) {
        // The plugin takes the screens away, on the main thread, before it connects again; a
        // screen that goes while the compositor is there (a monitor unplugged) changes nothing.
        m_screensWatch = QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, qGuiApp, [] {
            if (!compositorAnswers())
                react();
        });
    }
    const std::scoped_lock lock(reacting);
    armed = &m_reaction;
}

DisplayLoss::~DisplayLoss() {
    QObject::disconnect(m_screensWatch);
    const std::scoped_lock lock(reacting);
    armed = nullptr;
}
