#pragma once

// Application shell: the program's entry builds one InstallerApp, which sets the application up,
// makes the one installer for the agent in the program's own bundle, shows its one window and
// ends the program without leaving an agent run behind. It uses the layers below as they are
// and adds no state of its own to the model.

#include "CloseSignals.h"
#include "DisplayLoss.h"
#include "Installer.h"
#include "InstallerView.h"
#include "LaunchFeedback.h"
#include "PlatformShell.h"

#include <QIcon>
#include <QTranslator>

#include <chrono>
#include <optional>

// The program: the one installer, driving the agent that lies in the program's own bundle, and
// its one window. Needs a QApplication.
class InstallerApp {
public:
    // `launch` is what the launcher handed the program, read before QApplication existed.
    explicit InstallerApp(LaunchFeedback launch = {});

    [[nodiscard]] InstallerView &window() { return m_window; }

    // Shows the window and runs until it has closed. Returns only once no agent run of the
    // program is left: closing ends a status query at once and waits for a pairing or an
    // installation that has begun. With `runsLimit`, for tests, gives up waiting after that long
    // and returns `unfinishedRuns`.
    int exec(std::optional<std::chrono::milliseconds> runsLimit = std::nullopt);
    static constexpr int unfinishedRuns = 125;

private:
    // When the display connection ends, Qt ends the program from inside. That counts as a close
    // request: the status query is ended, a pairing or installation under way runs to its end
    // (or is ended by a close request that comes meanwhile), and nothing more starts.
    void endWithoutDisplay();

    // What the application needs before its window exists: French, for Qt's own texts too, the
    // names the desktop knows it by, its style and its icon.
    struct Setup {
        Setup();
        QTranslator qtTranslations;
        QIcon icon;
    };

    Setup m_setup;
    // After the set-up, which installs Qt's French texts.
    ApplicationMenu m_applicationMenu;
    LaunchFeedback m_launch;
    Installer m_installer;
    InstallerView m_window;
    CloseSignals m_closeSignals;
    DisplayLoss m_displayLoss;
};
