#include "InstallerApp.h"
#include "FakeAgent.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>

namespace {

using Phase = Installer::Phase;

// The program as it runs, in-process: this test lies in a bundle of its own, so the program
// finds the agent this test writes beside it. Under the sanitizers this shows that ending the
// program while an agent runs leaves no thread behind touching what is torn down.
class Program {
public:
    explicit Program(const QByteArray &agentBody)
        : m_agent(agentBody,
                  QCoreApplication::applicationDirPath() + QStringLiteral("/print-agent")) {}

    [[nodiscard]] const FakeAgent &agent() const { return m_agent; }

    // Runs the program; `step` is called every few milliseconds while its loop runs.
    int run(const std::function<void(InstallerApp &)> &step) {
        InstallerApp program;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] { step(program); });
        timer.start();
        // A program that never ends fails the test instead of hanging it.
        QTimer::singleShot(runsDeadline, qApp, [] { QCoreApplication::exit(99); });
        return program.exec(runsDeadline);
    }

private:
    FakeAgent m_agent;
};

} // namespace

class InstallerAppTest : public QObject {
    Q_OBJECT

private slots:
    void signalWhileCheckingEndsAtOnce();
    void signalWhilePairingWaitsForIt();
    void finishEndsTheProgram();
    void qtOwnTextsAreFrench();
};

void InstallerAppTest::signalWhileCheckingEndsAtOnce() {
    Program program(R"(echo $$ >"$d/pid"; exec /bin/sleep 3600)");
    bool sent = false;
    const int status = program.run([&](InstallerApp &) {
        if (!sent && program.agent().writtenPid() > 0) {
            sent = true;
            ::raise(SIGTERM);
        }
    });
    QCOMPARE(status, 0);
    QCOMPARE(::kill(pid_t(program.agent().writtenPid()), 0), -1);
    QCOMPARE(program.agent().commands(), QStringList{QStringLiteral("status")});
}

void InstallerAppTest::signalWhilePairingWaitsForIt() {
    Program program(R"(case "$1" in status) printf '{"paired":false}';; pair) )" +
                    FakeAgent::gate() + ";; esac");
    bool typed = false;
    bool pressed = false;
    bool sent = false;
    bool released = false;
    const int status = program.run([&](InstallerApp &app) {
        InstallerView &window = app.window();
        auto *field = window.findChild<QLineEdit *>(QStringLiteral("codeField"));
        auto *button = window.findChild<QPushButton *>(QStringLiteral("installButton"));
        // The field is built when the form is first needed.
        if (!typed && field != nullptr && field->isVisible()) {
            typed = true;
            QTest::keyClicks(field, QStringLiteral("ABCD2345"));
        } else if (typed && !pressed && button->isEnabled()) {
            pressed = true;
            QTest::keyClick(field, Qt::Key_Return);
        } else if (pressed && !sent &&
                   program.agent().commands().contains(QStringLiteral("pair"))) {
            sent = true;
            ::raise(SIGTERM);
        } else if (sent && !released) {
            // Once the window says that the close was taken, the pairing is let finish; the
            // program ends after it, with no installation.
            const auto *note = window.findChild<QWidget *>(QStringLiteral("progressNote"));
            if (note != nullptr && note->isVisible()) {
                released = true;
                QVERIFY(window.isVisible());
                program.agent().release();
            }
        }
    });
    QCOMPARE(status, 0);
    QCOMPARE(program.agent().commands(),
             (QStringList{QStringLiteral("status"), QStringLiteral("pair")}));
}

void InstallerAppTest::finishEndsTheProgram() {
    Program program(R"(case "$1" in status) printf '{"paired":true}';; esac)");
    bool pressed = false;
    bool finished = false;
    const int status = program.run([&](InstallerApp &app) {
        InstallerView &window = app.window();
        auto *install = window.findChild<QPushButton *>(QStringLiteral("installButton"));
        auto *finish = window.findChild<QPushButton *>(QStringLiteral("finishButton"));
        if (!pressed && install != nullptr && install->isVisible()) {
            pressed = true;
            install->click();
        } else if (!finished && finish != nullptr && finish->isVisible()) {
            finished = true;
            finish->click();
        }
    });
    QCOMPARE(status, 0);
    QVERIFY(finished);
    QCOMPARE(program.agent().commands(),
             (QStringList{QStringLiteral("status"), QStringLiteral("install")}));
}

void InstallerAppTest::qtOwnTextsAreFrench() {
    // Qt's own translations folder holds nothing here (the test's qt.conf).
    QCOMPARE(QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral(NO_TRANSLATIONS));
    QVERIFY(QDir(QStringLiteral(NO_TRANSLATIONS)).isEmpty());
    InstallerApp program;
    // What Qt says is the application's: the menu of any line edit, as of the code field, which
    // is built only when the form is first needed.
    QLineEdit field;
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            entries.append(
                action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0));
    }
    QCOMPARE(entries, (QStringList{QStringLiteral("Annuler"), QStringLiteral(u"Rétablir"),
                                   QStringLiteral("Couper"), QStringLiteral("Copier"),
                                   QStringLiteral("Coller"), QStringLiteral("Supprimer"),
                                   QStringLiteral(u"Tout sélectionner")}));
}

QTEST_MAIN(InstallerAppTest)
#include "InstallerAppTest.moc"
