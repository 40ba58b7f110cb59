#include "LaunchFeedback.h"

namespace {

constexpr char startupIdVariable[] = "DESKTOP_STARTUP_ID";
constexpr char activationTokenVariable[] = "XDG_ACTIVATION_TOKEN";

} // namespace

LaunchFeedback LaunchFeedback::fromEnvironment() {
    LaunchFeedback launch;
    launch.m_startupId = qgetenv(startupIdVariable);
    if (!launch.m_startupId.isEmpty() && qEnvironmentVariableIsEmpty(activationTokenVariable)) {
        // Qt takes the token out of the environment once it has used it.
        launch.m_addedActivationToken = qputenv(activationTokenVariable, launch.m_startupId);
    }
    launch.m_activationToken = qgetenv(activationTokenVariable);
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
