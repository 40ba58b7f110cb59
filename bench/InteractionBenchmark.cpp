// What the person at the window feels: the longest stall of the main thread while the flow
// waits for an agent, and the cost of one keystroke with a huge text already in the code field
// beside the same keystroke in a bare line edit.
// Prints one line per measure: its name, a tab and the value in milliseconds.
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
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <limits>

namespace {

void report(const char *name, double milliseconds) {
    std::printf("%s\t%.3f\n", name, milliseconds);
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
    return 0;
}
