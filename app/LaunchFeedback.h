#pragma once

#include "AgentEnvironment.h"

#include <QByteArray>

class QWindow;

// What a launcher hands the program so that its launch feedback (a spinner beside the program's
// name, a busy pointer) ends once the window is up, where Qt alone leaves it running:
// - under X11, Qt ends it with a `remove:` message that holds the startup ID unquoted, which a
//   launcher reads up to the ID's first space (GNOME Shell's IDs hold the desktop entry's name,
//   spaces and all): for such an ID the program sends the message again, quoted;
// - under Wayland, Qt activates the window with the launcher's token from XDG_ACTIVATION_TOKEN
//   only, where GNOME 43 gives it as DESKTOP_STARTUP_ID alone: the program hands it on.
// The agent gets nothing of this the launcher did not give: what the program adds for Qt is
// taken out again (Qt's X11 plugin, or GTK under GNOME's platform theme, may take the startup
// ID out of it, as they do in any program).
class LaunchFeedback {
public:
    LaunchFeedback() = default;

    // Reads the startup ID and the activation token, before QApplication exists: Qt takes them
    // out of the environment.
    [[nodiscard]] static LaunchFeedback fromEnvironment();

    [[nodiscard]] const QByteArray &startupId() const { return m_startupId; }
    // The launcher's token, or the startup ID where that is all a Wayland launcher gave.
    [[nodiscard]] const QByteArray &activationToken() const { return m_activationToken; }

    // The `remove:` message that ends the launch of `startupId`, its value quoted.
    [[nodiscard]] static QByteArray removeMessage(const QByteArray &startupId);

    // `environment` as the launcher set it, without what the program added for Qt.
    void restoreLaunchersEnvironment(AgentEnvironment &environment) const;

    // Once `window` is shown, as Qt ends the launch itself: makes up for what Qt got wrong.
    void windowShown(QWindow *window) const;

    // Under X11, brings `window` forward for a later start launched with `startupId`, as the
    // window manager lets the window of that launch take the focus, and ends that launch.
    static void bringForward(QWindow *window, const QByteArray &startupId);

private:
    // Ends the launch of `startupId` for `window`, as under X11 a launcher awaits.
    static void endLaunch(QWindow *window, const QByteArray &startupId);

    QByteArray m_startupId;
    QByteArray m_activationToken;
    bool m_addedActivationToken = false;
};
