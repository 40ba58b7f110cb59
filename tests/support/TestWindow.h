#pragma once

#include "FakeAgent.h"
#include "Installer.h"
#include "InstallerView.h"

#include <QStringList>

// The program's window around a fake agent, as the window tests drive it.
class TestWindow {
public:
    // Every screen the window can show, each reached the way a user reaches it.
    enum class Screen {
        checking,
        formUnpaired,
        formPaired,
        formFailedCheck,
        formFailedInstall,
        // The form after a pairing that failed, one for each message a pairing can end with.
        formRefusedCode,
        formRateLimited,
        formUnreachable,
        pairing,
        starting,
        finished,
    };
    static const QList<Screen> &allScreens();
    static const char *name(Screen screen);

    explicit TestWindow(const QByteArray &agentBody);
    // A window showing `screen`; a working screen stays until release().
    explicit TestWindow(Screen screen);
    // Lets every agent run end before the agent's folder goes, whatever the test left waiting.
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    void show();
    // Lets the agent past its gate (`gate`).
    void release() const;
    template <typename T = QWidget>
    T *find(const QString &name) const {
        return view.findChild<T *>(name);
    }
    // The content column's rows that are on screen, by object name, in order.
    [[nodiscard]] QStringList visibleRows() const;
    // Runs what the window has posted to itself until nothing more comes.
    static void settle();
    void waitForPhase(Installer::Phase phase) const;

    FakeAgent agent;
    Installer installer;
    InstallerView view;
};

// FakeAgent::gate(): waits until the test calls release(), or has gone.
extern const QByteArray gate;
extern const QByteArray unpairedStatus;
extern const QByteArray pairedStatus;
