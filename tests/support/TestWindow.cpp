#include "TestWindow.h"

#include "ProgramIcon.h"
#include "WaitFor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QTest>

const QByteArray gate = FakeAgent::gate();
const QByteArray unpairedStatus = R"(printf '{"paired":false}')";
const QByteArray pairedStatus = R"(printf '{"paired":true}')";

namespace {

using Screen = TestWindow::Screen;
using Phase = Installer::Phase;

// The visible rows of a column, in order; a section's rows stand in the column for the section.
void collectRows(const QLayout *column, QStringList &rows) {
    for (int index = 0; index < column->count(); ++index) {
        const QWidget *widget = column->itemAt(index)->widget();
        if (widget == nullptr || !widget->isVisible())
            continue;
        const QLayout *own = widget->layout();
        if (own != nullptr && own->objectName() == QLatin1String("sectionColumn"))
            collectRows(own, rows);
        else
            rows.append(widget->objectName());
    }
}

QByteArray agentFor(Screen screen) {
    switch (screen) {
    case Screen::checking:
        return agentAnswering(gate + "; " + unpairedStatus, "", "");
    case Screen::formUnpaired:
        return agentAnswering(unpairedStatus, "", "");
    case Screen::formPaired:
        return agentAnswering(pairedStatus, "", "");
    case Screen::formFailedCheck:
        return agentAnswering("exit 1", "", "");
    case Screen::formFailedInstall:
        return agentAnswering(pairedStatus, "", "exit 1");
    case Screen::formRefusedCode:
        return agentAnswering(unpairedStatus, "echo 'Pairing refused' >&2; exit 1", "");
    case Screen::formRateLimited:
        return agentAnswering(unpairedStatus, "echo 'Too many attempts' >&2; exit 1", "");
    case Screen::formUnreachable:
        return agentAnswering(unpairedStatus, "echo 'Vesk cannot be reached' >&2; exit 1", "");
    case Screen::pairing:
        return agentAnswering(unpairedStatus, gate, "");
    case Screen::starting:
        return agentAnswering(pairedStatus, "", gate);
    case Screen::finished:
        return agentAnswering(pairedStatus, "", "");
    }
    return {};
}

Phase phaseOf(Screen screen) {
    switch (screen) {
    case Screen::checking:
        return Phase::checking;
    case Screen::pairing:
        return Phase::pairing;
    case Screen::starting:
        return Phase::starting;
    case Screen::finished:
        return Phase::finished;
    default:
        return Phase::form;
    }
}

// Counts the events delivered to any object of the application while it exists.
class DeliveredEvents : public QObject {
public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    DeliveredEvents(const DeliveredEvents &) = delete;
    DeliveredEvents &operator=(const DeliveredEvents &) = delete;

    int count = 0;

protected:
    bool eventFilter(QObject * /*watched*/, QEvent * /*event*/) override {
        ++count;
        return false;
    }
};

} // namespace

const QList<Screen> &TestWindow::allScreens() {
    static const QList<Screen> screens = {
        Screen::checking,        Screen::formUnpaired,      Screen::formPaired,
        Screen::formFailedCheck, Screen::formFailedInstall, Screen::formRefusedCode,
        Screen::formRateLimited, Screen::formUnreachable,   Screen::pairing,
        Screen::starting,        Screen::finished,
    };
    return screens;
}

const char *TestWindow::name(Screen screen) {
    switch (screen) {
    case Screen::checking:
        return "checking";
    case Screen::formUnpaired:
        return "form, not paired";
    case Screen::formPaired:
        return "form, paired";
    case Screen::formFailedCheck:
        return "form after a failed check";
    case Screen::formFailedInstall:
        return "form after a failed installation";
    case Screen::formRefusedCode:
        return "form after a refused code";
    case Screen::formRateLimited:
        return "form after too many attempts";
    case Screen::formUnreachable:
        return "form with Vesk out of reach";
    case Screen::pairing:
        return "pairing";
    case Screen::starting:
        return "starting";
    case Screen::finished:
        return "finished";
    }
    return "";
}

TestWindow::TestWindow(const QByteArray &agentBody)
    : agent(agentBody)
    , installer(AgentCommands{agent.path()})
    , view(installer, programIcon()) {}

TestWindow::TestWindow(Screen screen)
    : TestWindow(agentFor(screen)) {
    show();
    const Phase target = phaseOf(screen);
    if (target == Phase::checking) {
        settle();
        return;
    }
    waitForPhase(Phase::form);
    const bool afterAnInstall =
        screen == Screen::formFailedInstall || screen == Screen::formRefusedCode ||
        screen == Screen::formRateLimited || screen == Screen::formUnreachable;
    if (target == Phase::form && !afterAnInstall)
        return;
    if (!installer.paired())
        installer.setCode(QStringLiteral("abcd2345"));
    settle();
    QTest::keyClick(&view, Qt::Key_Return);
    WAIT_VERIFY(installer.phase() != Phase::form, tryTimeout);
    waitForPhase(target);
}

TestWindow::~TestWindow() {
    installer.stop();
    release();
    QVERIFY2(Installer::finishRuns(runsDeadline), "an agent run of the test did not end");
}

void TestWindow::show() {
    view.show();
    view.activateWindow();
    // A Wayland client cannot ask for the focus: it waits for the compositor to give it. Qt's
    // platform window says it is active as soon as the compositor has said so, but the window
    // becomes the application's active one, which keys and the window's shortcuts go to, only
    // after a round trip to the compositor: a key typed between the two is lost.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QVERIFY(QTest::qWaitForWindowActive(&view));
    else
        WAIT_VERIFY(QApplication::activeWindow() == &view, tryTimeout);
}

void TestWindow::release() const {
    agent.release();
}

QStringList TestWindow::visibleRows() const {
    QStringList result;
    collectRows(find(QStringLiteral("contentArea"))->layout(), result);
    return result;
}

void TestWindow::settle() {
    // Everything the window does after a change comes as posted events (its redraw after the
    // model's notice, layout requests, resizes, repaints), each of which may post more: they run
    // until a round of the event loop delivers none. A bound keeps an animation that never rests
    // from holding the test here.
    DeliveredEvents delivered;
    for (int round = 0; round < 100; ++round) {
        delivered.count = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (delivered.count == 0)
            return;
    }
}

void TestWindow::waitForPhase(Installer::Phase phase) const {
    WAIT_COMPARE(installer.phase(), phase, tryTimeout);
    settle();
}
