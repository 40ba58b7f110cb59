#include "DisplayLoss.h"

#include <QString>

#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

std::function<void()> *armed = nullptr;
// Held while the reaction runs: whoever else would end the program meanwhile, another thread of
// the plugin or exit() after its warning, waits for it.
std::mutex reacting;
QtMessageHandler previousHandler = nullptr;

void react() {
    const std::scoped_lock lock(reacting);
    if (std::function<void()> *reaction = std::exchange(armed, nullptr))
        (*reaction)();
}

// What the plugins say just before they end the program; the Wayland one says nothing else
// before its _exit().
bool announcesDisplayLoss(QtMsgType type, const QString &message) {
    return type == QtWarningMsg && (message.startsWith(QLatin1String("The Wayland connection")) ||
                                    message.startsWith(QLatin1String("The X11 connection broke")));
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
    const std::scoped_lock lock(reacting);
    armed = &m_reaction;
}

DisplayLoss::~DisplayLoss() {
    const std::scoped_lock lock(reacting);
    armed = nullptr;
}
