// What the person at the window feels: the longest stall of the main thread while the flow
// waits for an agent, the cost of one keystroke with a huge text already in the code field
// beside the same keystroke in a bare line edit, and how soon the window reacts to the key that
// completes the code and to Return, beside a bare line edit and push button wired directly.
// Prints one line per measure: its name, a tab and the value in milliseconds, or in passes of the
// event loop for the names that end in "Passes".
// VESK_BENCH_MIB sets the size of the agent's output (256 by default), VESK_BENCH_TYPED_KIB that
// of the text in the code field (1024 by default).
#include "AgentCommands.h"
#include "Installer.h"
#include "InstallerView.h"
#include "ProgramIcon.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

namespace {

void report(const char *name, double milliseconds) {
    std::printf("%s\t%.3f\n", name, milliseconds);
}

void reportPasses(const char *name, int passes) {
    std::printf("%s\t%d\n", name, passes);
}

QString writeAgent(const QTemporaryDir &directory, const QByteArray &install) {
    QString path = directory.filePath(QStringLiteral("print-agent"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write("#!/bin/sh\ncase \"$1\" in\nstatus) printf '{\"paired\":true}';;\ninstall) " +
               install + ";;\nesac\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The longest gap between ticks of a 5 ms timer while the install flow waits for the agent.
double longestStall(const QByteArray &install) {
    QTemporaryDir directory;
    Installer installer(AgentCommands(writeAgent(directory, install)));
    QCoro::waitFor(installer.check());

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    clock.start();
    timer.start();
    QCoro::waitFor(installer.install());
    timer.stop();
    if (installer.phase() != Installer::Phase::finished)
        std::abort();
    return static_cast<double>(longest) / 1e6;
}

constexpr int strokes = 5;

// The text already in the field when the keystrokes come.
QString typedText() {
    bool set = false;
    const int kib = qEnvironmentVariableIntValue("VESK_BENCH_TYPED_KIB", &set);
    return {static_cast<qsizetype>(set ? kib : 1024) << 10, QLatin1Char('a')};
}

// Types `strokes` letters at the end of `field`; milliseconds per keystroke, each processed to
// the end of its redraw.
double typeInto(QLineEdit *field) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < strokes; ++i) {
        QTest::keyClick(field, Qt::Key_B);
        QCoreApplication::processEvents();
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / strokes;
}

// The floor: the same keystrokes in a bare line edit holding the same text.
double keystrokeInABareField() {
    QLineEdit field;
    field.setMaxLength(std::numeric_limits<int>::max());
    field.show();
    const QString huge = typedText();
    field.setText(huge);
    QTest::qWait(50);
    const double each = typeInto(&field);
    if (field.text().size() != huge.size() + strokes)
        std::abort();
    return each;
}

// One keystroke at the end of a long text (1 MiB unless told otherwise): the field edited, the
// model's code written, canInstall read, and the form redrawn.
double keystroke() {
    // A missing agent leaves the model in the form, unpaired, asking for a code.
    QTemporaryDir directory;
    Installer unpaired(AgentCommands(directory.filePath(QStringLiteral("missing"))));
    QCoro::waitFor(unpaired.check());
    InstallerView view(unpaired, programIcon());
    view.show();
    auto *field = view.findChild<QLineEdit *>(QStringLiteral("codeField"));
    const QString huge = typedText();
    field->setText(huge);
    unpaired.setCode(huge);
    QTest::qWait(50);

    const double each = typeInto(field);
    // A keystroke the field refused would cost next to nothing and measure nothing.
    if (unpaired.code() != huge + QString(strokes, QLatin1Char('b')))
        std::abort();
    return each;
}

// How soon a reaction is seen: the passes of the event loop after the one that handled the key
// (0: seen once the key is handled), and the time from the key to then.
struct Reaction {
    int passes = 0;
    double milliseconds = 0;
};

template <typename Key, typename Seen>
Reaction reactionTo(const Key &key, const Seen &seen) {
    QElapsedTimer clock;
    clock.start();
    key();
    Reaction reaction;
    while (!seen()) {
        // A reaction that never comes is a broken benchmark, not a slow one.
        if (reaction.passes == 1000)
            std::abort();
        QCoreApplication::processEvents();
        ++reaction.passes;
    }
    reaction.milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return reaction;
}

// Whether a widget has been painted since the last reset.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(QWidget *widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

constexpr std::size_t reactions = 20;

// The two reactions, each the most passes and the median time of `reactions` rounds.
struct Reactions {
    Reaction button;
    Reaction pairing;
};

using Rounds = std::array<Reaction, reactions>;

Reactions summarise(const Rounds &button, const Rounds &pairing) {
    const auto most = [](const Rounds &all) {
        Reaction result;
        std::array<double, reactions> times{};
        for (std::size_t round = 0; round < reactions; ++round) {
            result.passes = std::max(result.passes, all[round].passes);
            times[round] = all[round].milliseconds;
        }
        std::ranges::sort(times);
        result.milliseconds = times[times.size() / 2];
        return result;
    };
    return {.button = most(button), .pairing = most(pairing)};
}

// With all of a code typed but its last character: the key that completes it, until `install`
// is enabled, then Return, until `progress` is drawn.
void measureRound(QLineEdit *field, QPushButton *install, QWidget *progress, Reaction &button,
                  Reaction &pairing) {
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("abcd234"));
    QTest::qWait(20);
    PaintSeen paint(progress);
    button = reactionTo([field] { QTest::keyClick(field, Qt::Key_5); },
                        [install] { return install->isEnabled(); });
    pairing = reactionTo([field] { QTest::keyClick(field, Qt::Key_Return); },
                         [&paint] { return paint.painted; });
}

// A line edit and a push button wired directly: each edit enables the button by the code rules,
// and Return clicks it, which puts up a label in their place.
Reactions bareReactions() {
    Rounds button;
    Rounds pairing;
    for (std::size_t round = 0; round < reactions; ++round) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *install = new QPushButton(QStringLiteral("Installer"), &window);
        auto *progress = new QLabel(QStringLiteral("Jumelage"), &window);
        for (QWidget *row : {static_cast<QWidget *>(field), static_cast<QWidget *>(install),
                             static_cast<QWidget *>(progress)})
            layout->addWidget(row);
        progress->hide();
        install->setEnabled(false);
        QObject::connect(field, &QLineEdit::textEdited, install, [install](const QString &code) {
            install->setEnabled(AgentCommands::validCode(code));
        });
        QObject::connect(field, &QLineEdit::returnPressed, install, [install] {
            if (install->isEnabled())
                install->click();
        });
        QObject::connect(install, &QPushButton::clicked, &window, [=] {
            field->hide();
            install->hide();
            progress->show();
        });
        window.show();
        measureRound(field, install, progress, button[round], pairing[round]);
    }
    return summarise(button, pairing);
}

// The same in the program's window: the button is the form's, and the pairing screen its progress
// line, drawn while the agent pairs.
Reactions windowReactions() {
    QTemporaryDir directory;
    const QString agent = directory.filePath(QStringLiteral("print-agent"));
    QFile file(agent);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write("#!/bin/sh\ncase \"$1\" in\nstatus) printf '{\"paired\":false}';;\n"
               "pair) echo 'Pairing refused' >&2; exit 1;;\nesac\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    Rounds button;
    Rounds pairing;
    for (std::size_t round = 0; round < reactions; ++round) {
        Installer installer((AgentCommands(agent)));
        InstallerView view(installer, programIcon());
        view.show();
        while (installer.phase() != Installer::Phase::form)
            QTest::qWait(5);
        QTest::qWait(20);
        auto *field = view.findChild<QLineEdit *>(QStringLiteral("codeField"));
        auto *install = view.findChild<QPushButton *>(QStringLiteral("installButton"));
        auto *progress = view.findChild<QWidget *>(QStringLiteral("progressRow"));
        measureRound(field, install, progress, button[round], pairing[round]);
        // The refused code brings the form back; the window goes once the agent has ended.
        while (installer.phase() != Installer::Phase::form)
            QTest::qWait(5);
    }
    return summarise(button, pairing);
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bool set = false;
    const int mib = qEnvironmentVariableIntValue("VESK_BENCH_MIB", &set);
    const QByteArray bytes = QByteArray::number(static_cast<qint64>(set ? mib : 256) << 20);

    report("stallWriting", longestStall("/usr/bin/head -c " + bytes + " /dev/zero"));
    report("stallSleeping", longestStall("sleep 1"));
    // An agent as it talks: a few lines, 4 KB in all, over a second.
    report("stallTalking",
           longestStall("i=0; while [ $i -lt 10 ]; do printf '%0399d\\n' 0; sleep 0.1;"
                        " i=$((i + 1)); done"));
    report("keystroke", keystroke());
    report("keystrokeBare", keystrokeInABareField());
    const Reactions bare = bareReactions();
    const Reactions window = windowReactions();
    report("keyToButton", window.button.milliseconds);
    report("keyToButtonBare", bare.button.milliseconds);
    reportPasses("keyToButtonPasses", window.button.passes);
    reportPasses("keyToButtonBarePasses", bare.button.passes);
    report("returnToPairingDrawn", window.pairing.milliseconds);
    report("returnToPairingDrawnBare", bare.pairing.milliseconds);
    reportPasses("returnToPairingDrawnPasses", window.pairing.passes);
    reportPasses("returnToPairingDrawnBarePasses", bare.pairing.passes);
    return 0;
}
