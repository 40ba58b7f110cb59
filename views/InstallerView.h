#pragma once

// The window, the one view that knows the installer: its screens, drawn from the installer's
// state and redrawn after each of its change notices. It reads the model, writes only its
// `code`, starts its `check` and `install`, and stops or abandons it when the window is closed;
// it never runs the agent itself.

#include "FittedWindow.h"
#include "Installer.h"

#include <QIcon>

class CompletionScreen;
class PairingForm;
class ProgressSection;

class InstallerView : public WidgetKit::FittedWindow {
    Q_OBJECT

public:
    InstallerView(Installer &installer, const QIcon &icon, QWidget *parent = nullptr);

    // True exactly while the pairing-code field holds the keyboard focus.
    [[nodiscard]] bool codeFocused() const;

signals:
    // The user is done: the completion screen's button.
    void finishRequested();

protected:
    void showEvent(QShowEvent *event) override;
    // Closing stops the installer. While the agent pairs or installs, the window stays, showing
    // its progress and that the close was taken, and closes by itself once that step has ended;
    // a second close ends the agent and then the window. Otherwise it closes at once.
    void closeEvent(QCloseEvent *event) override;

private:
    // The form, built the first time it is needed.
    PairingForm *pairingForm();
    void scheduleRefresh();
    // Redraws now what a change of the model has left to redraw.
    void refreshNow();
    void refresh();
    void activateDefaultButton();

    Installer &m_installer;
    Installer::Phase m_observedPhase;
    bool m_refreshScheduled = false;
    bool m_closeRequested = false;

    ProgressSection *m_progress;
    // Each screen is built the first time it is needed, so that building it does not delay the
    // screens before it.
    PairingForm *m_form = nullptr;
    CompletionScreen *m_completion = nullptr;
};
