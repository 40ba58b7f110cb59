#pragma once

#include "CloseSignals.h"
#include "Installer.h"
#include "InstallerView.h"

#include <QIcon>
#include <QTranslator>

// The program: the one installer, driving the agent that lies in the program's own bundle, and
// its one window. Needs a QApplication.
class InstallerApp {
public:
    InstallerApp();

    [[nodiscard]] InstallerView &window() { return m_window; }

    // Shows the window and runs until it has closed. Returns only once no agent run of the
    // program is left: closing ends a status query at once and waits for a pairing or an
    // installation that has begun.
    int exec();

private:
    // What the application needs before its window exists: French, for Qt's own texts too, the
    // names the desktop knows it by, its style and its icon.
    struct Setup {
        Setup();
        QTranslator qtTranslations;
        QIcon icon;
    };

    Setup m_setup;
    Installer m_installer;
    InstallerView m_window;
    CloseSignals m_closeSignals;
};
