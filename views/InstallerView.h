#pragma once

// Installer window views: the window's content, drawn from the installer's state and redrawn
// after each of its change notifications. The views read the model, write only its `code`, and
// start its `check` and `install`; they never run the agent themselves.

#include "Installer.h"

#include <QIcon>
#include <QWidget>

class BusyIndicator;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SymbolLabel;

class InstallerView : public QWidget {
    Q_OBJECT

public:
    InstallerView(Installer &installer, const QIcon &icon, QWidget *parent = nullptr);

    [[nodiscard]] Installer &installer() const { return m_installer; }
    [[nodiscard]] const QIcon &icon() const { return m_icon; }

    // True exactly while the pairing-code field holds the keyboard focus.
    [[nodiscard]] bool codeFocused() const;

protected:
    void showEvent(QShowEvent *event) override;
    // Closing stops the installer. While the agent pairs or installs, the window stays, showing
    // its progress, and closes by itself once that step has ended; otherwise it closes at once.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildProgress(QVBoxLayout *column);
    void buildForm(QVBoxLayout *column);
    void buildCompleted(QVBoxLayout *column);
    void prepareForm();
    void scheduleRefresh();
    void refresh();
    void activateDefaultButton();
    void startInstall();

    Installer &m_installer;
    const QIcon m_icon;
    Installer::Phase m_observedPhase;
    bool m_refreshScheduled = false;
    bool m_closeRequested = false;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_progressRow = nullptr;
    BusyIndicator *m_busyIndicator = nullptr;
    QLabel *m_progressLabel = nullptr;

    QLabel *m_pairedTitle = nullptr;
    QLabel *m_pairedHint = nullptr;
    QWidget *m_headingStack = nullptr;
    QWidget *m_codeStack = nullptr;
    QLineEdit *m_codeField = nullptr;
    SymbolLabel *m_errorRow = nullptr;
    QWidget *m_installRow = nullptr;
    QPushButton *m_installButton = nullptr;

    SymbolLabel *m_completedTitle = nullptr;
    QLabel *m_completedSubtitle = nullptr;
    QWidget *m_nextSteps = nullptr;
    QWidget *m_finishRow = nullptr;
    QPushButton *m_finishButton = nullptr;
};
