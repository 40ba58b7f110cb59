#include "InstallerApp.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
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
    explicit Program(const QByteArray &agentBody) {
        const QByteArray script = "#!/bin/sh\nd='" + QFile::encodeName(m_dir.path()) +
                                  "'\necho \"$1\" >>\"$d/calls\"\n" + agentBody + "\n";
        QFile agent(QCoreApplication::applicationDirPath() + QStringLiteral("/print-agent"));
        QVERIFY(agent.open(QIODevice::WriteOnly | QIODevice::Truncate));
        agent.write(script);
        agent.close();
        agent.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    [[nodiscard]] QString file(const char *name) const {
        return m_dir.filePath(QLatin1String(name));
    }
    [[nodiscard]] QByteArray calls() const {
        QFile file(this->file("calls"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the program; `step` is called every few milliseconds while its loop runs.
    int run(const std::function<void(InstallerApp &)> &step) {
        InstallerApp program;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] { step(program); });
        timer.start();
        // A program that never ends fails the test instead of hanging it.
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
        return program.exec();
    }

private:
    QTemporaryDir m_dir;
};

const QByteArray gate = R"(while [ -d "$d" ] && [ ! -e "$d/go" ]; do sleep 0.01; done)";

} // namespace

class InstallerAppTest : public QObject {
    Q_OBJECT

private slots:
    void signalWhileCheckingEndsAtOnce();
    void signalWhilePairingWaitsForIt();
    void qtOwnTextsAreFrench();
};

void InstallerAppTest::signalWhileCheckingEndsAtOnce() {
    Program program(R"(echo $$ >"$d/pid"; exec /bin/sleep 3600)");
    bool sent = false;
    const int status = program.run([&](InstallerApp &) {
        if (!sent && QFile::exists(program.file("pid"))) {
            sent = true;
            ::raise(SIGTERM);
        }
    });
    QCOMPARE(status, 0);
    QFile pid(program.file("pid"));
    QVERIFY(pid.open(QIODevice::ReadOnly));
    QCOMPARE(::kill(pid_t(pid.readAll().trimmed().toLongLong()), 0), -1);
    QCOMPARE(program.calls(), QByteArray("status\n"));
}

void InstallerAppTest::signalWhilePairingWaitsForIt() {
    Program program(R"(case "$1" in status) printf '{"paired":false}';; pair) )" + gate +
                    ";; esac");
    bool typed = false;
    bool pressed = false;
    bool sent = false;
    const int status = program.run([&](InstallerApp &app) {
        InstallerView &window = app.window();
        auto *field = window.findChild<QLineEdit *>(QStringLiteral("codeField"));
        auto *button = window.findChild<QPushButton *>(QStringLiteral("installButton"));
        if (!typed && field->isVisible()) {
            typed = true;
            QTest::keyClicks(field, QStringLiteral("ABCD2345"));
        } else if (typed && !pressed && button->isEnabled()) {
            pressed = true;
            QTest::keyClick(field, Qt::Key_Return);
        } else if (pressed && !sent && program.calls().contains("pair")) {
            sent = true;
            ::raise(SIGTERM);
            // The pairing is let finish; the program ends after it, with no installation.
            QTimer::singleShot(200, qApp, [&program, &window] {
                QVERIFY(window.isVisible());
                QFile go(program.file("go"));
                QVERIFY(go.open(QIODevice::WriteOnly));
            });
        }
    });
    QCOMPARE(status, 0);
    QCOMPARE(program.calls(), QByteArray("status\npair\n"));
}

void InstallerAppTest::qtOwnTextsAreFrench() {
    InstallerApp program;
    auto *field = program.window().findChild<QLineEdit *>(QStringLiteral("codeField"));
    const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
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
