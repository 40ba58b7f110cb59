#include "AgentProcess.h"
#include "AgentEnvironment.h"
#include "FakeAgent.h"
#include "SetupError.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArrayList ownEnvironment() {
    return AgentEnvironment::ofThisProgram().entries();
}

AgentProcess::Result runScript(const FakeAgent &agent, const QStringList &arguments = {}) {
    return AgentProcess::run(agent.path(), arguments, ownEnvironment());
}

bool hasChildren() {
    return ::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
}

// Whether a process runs. An orphan that has ended stays a zombie until whoever adopted it
// reaps it, which some init processes never do; a zombie runs nothing. `ps` is started by the
// runner itself: the thread sanitizer cannot follow a fork in a process with threads.
bool running(qint64 pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    const auto ps = AgentProcess::run(
        QStringLiteral("/bin/ps"),
        {QStringLiteral("-o"), QStringLiteral("stat="), QStringLiteral("-p"), QString::number(pid)},
        ownEnvironment());
    const QByteArray state = ps.output.trimmed();
    return !state.isEmpty() && !state.startsWith('Z');
}

// How many bytes a pipe holds before its writer must wait, as this system makes pipes.
qsizetype pipeCapacity() {
    int ends[2];
    if (::pipe(ends) != 0)
        return -1;
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const QByteArray chunk(static_cast<qsizetype>(1) << 20, 'x');
    qsizetype held = 0;
    for (ssize_t count = 0;
         (count = ::write(ends[1], chunk.constData(), static_cast<size_t>(chunk.size()))) > 0;)
        held += count;
    ::close(ends[0]);
    ::close(ends[1]);
    return held;
}

#ifdef Q_OS_LINUX
// Keeps the calling thread, and the processes it starts from then on, on the processor it runs
// on.
bool keepToThisProcessor() {
    const int processor = ::sched_getcpu();
    if (processor < 0)
        return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    return ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) == 0;
}
#endif

// The process ids a fake agent wrote, one per line, into the file "pids" beside it.
QList<qint64> writtenPids(const FakeAgent &agent) {
    QFile file(agent.directory() + QStringLiteral("/pids"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<qint64> pids;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            pids.append(line.toLongLong());
    }
    return pids;
}

} // namespace

class AgentProcessTest : public QObject {
    Q_OBJECT

private slots:
    void failedStartIsAgentUnavailable_data();
    void failedStartIsAgentUnavailable();
    void exitStatusDecidesSuccess_data();
    void exitStatusDecidesSuccess();
    void mergesStreamsInWriteOrder();
    void keepsLargeOutputWhole_data();
    void keepsLargeOutputWhole();
    void readsUntilEveryWriterHasClosed();
    void standardInputIsAtEndOfFile();
    void inheritsOnlyStandardDescriptors();
    void environmentIsExactlyTheGivenOne();
    void exitStatusSurvivesAnIgnoredSigchld_data();
    void exitStatusSurvivesAnIgnoredSigchld();
    void stopEndsTheAgentAndWhatItStarted_data();
    void stopEndsTheAgentAndWhatItStarted();
    void stopBeforeTheStartStartsNothing();
};

void AgentProcessTest::failedStartIsAgentUnavailable_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("directory");

    const int executable = (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner).toInt();
    const int readable = (QFile::ReadOwner | QFile::WriteOwner).toInt();
    QTest::newRow("no file") << QByteArray() << 0 << false;
    QTest::newRow("a directory") << QByteArray() << 0 << true;
    QTest::newRow("no run bit") << QByteArray("#!/bin/sh\nexit 0\n") << readable << false;
    QTest::newRow("no interpreter line")
        << QByteArray("echo would need a shell\n") << executable << false;
    QTest::newRow("missing interpreter")
        << QByteArray("#!/nonexistent/interpreter\n") << executable << false;
    QTest::newRow("garbage binary") << QByteArray("\x7f"
                                                  "ELF\x01\x02junk",
                                                  10)
                                    << executable << false;
    QTest::newRow("empty file") << QByteArray() << executable << false;
}

void AgentProcessTest::failedStartIsAgentUnavailable() {
    QFETCH(QByteArray, content);
    QFETCH(int, permissions);
    QFETCH(bool, directory);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print-agent"));
    if (directory) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("print-agent")));
    } else if (permissions != 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(file.setPermissions(QFile::Permissions(permissions)));
    }

    bool thrown = false;
    try {
        (void)AgentProcess::run(path, {}, ownEnvironment());
    } catch (const SetupError &error) {
        thrown = true;
        QCOMPARE(error, SetupError::agentUnavailable);
    }
    QVERIFY(thrown);
    QVERIFY2(!hasChildren(), "a failed start left a child behind");
}

void AgentProcessTest::exitStatusDecidesSuccess_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeeded");

    QTest::newRow("exit 0") << QByteArray("printf kept; exit 0") << true;
    QTest::newRow("exit 1") << QByteArray("printf kept; exit 1") << false;
    QTest::newRow("exit 255") << QByteArray("printf kept; exit 255") << false;
    QTest::newRow("terminated") << QByteArray("printf kept; kill -TERM $$") << false;
    QTest::newRow("killed") << QByteArray("printf kept; kill -KILL $$") << false;
    // A parent that ignores SIGTERM must not pass that on to the agent.
    QTest::newRow("terminated despite the parent ignoring it")
        << QByteArray("printf kept; kill -TERM $$; exit 0") << false;
}

void AgentProcessTest::exitStatusDecidesSuccess() {
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeded);

    const FakeAgent agent(body);
    const auto previous = std::signal(SIGTERM, SIG_IGN);
    const auto result = runScript(agent);
    std::signal(SIGTERM, previous);
    QCOMPARE(result.succeeded, succeeded);
    QCOMPARE(result.output, QByteArray("kept"));
}

void AgentProcessTest::mergesStreamsInWriteOrder() {
    const FakeAgent agent("printf 'out 1\\n'; printf 'err 1\\n' >&2; printf 'out 2\\n';"
                          "printf 'err 2\\n' >&2");
    const auto result = runScript(agent);
    QVERIFY(result.succeeded);
    QCOMPARE(result.output, QByteArray("out 1\nerr 1\nout 2\nerr 2\n"));
}

void AgentProcessTest::keepsLargeOutputWhole_data() {
    QTest::addColumn<qsizetype>("size");
    // The reader's buffer grows by doubling: one size fills it exactly at the end of the
    // output, the other ends partway through a page.
    QTest::newRow("1 MiB") << (static_cast<qsizetype>(1) << 20);
    QTest::newRow("5 MiB and 12345 bytes") << (static_cast<qsizetype>(5) << 20) + 12345;
}

void AgentProcessTest::keepsLargeOutputWhole() {
    QFETCH(qsizetype, size);
    FakeAgent agent;
    QByteArray expected(size, Qt::Uninitialized);
    QRandomGenerator generator(64);
    generator.fillRange(reinterpret_cast<quint32 *>(expected.data()),
                        expected.size() / static_cast<qsizetype>(sizeof(quint32)));
    std::fill(expected.end() - expected.size() % static_cast<qsizetype>(sizeof(quint32)),
              expected.end(), 'x');
    const QString source = agent.directory() + QStringLiteral("/output.bin");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(expected), expected.size());
    file.close();
    agent.setBody("exec /bin/cat '" + QFile::encodeName(source) + "'");

    const auto result = runScript(agent);
    QVERIFY(result.succeeded);
    QCOMPARE(result.output.size(), expected.size());
    QVERIFY(result.output == expected);
}

void AgentProcessTest::readsUntilEveryWriterHasClosed() {
    // A child of the agent's writes to the inherited output only once the agent has exited: the
    // agent holds the one writing end of a FIFO, which its exit closes, and the child reads that
    // FIFO to its end first.
    const FakeAgent agent(R"(mkfifo "$d/exited"
( /bin/cat "$d/exited" >/dev/null; printf ' late' ) &
exec 3>"$d/exited"
printf early
exit 0)");
    const auto result = runScript(agent);
    QVERIFY(result.succeeded);
    QCOMPARE(result.output, QByteArray("early late"));
    QVERIFY(!hasChildren());
}

void AgentProcessTest::standardInputIsAtEndOfFile() {
    const FakeAgent agent("/bin/cat; printf 'read to end'");
    const auto result = runScript(agent);
    QVERIFY(result.succeeded);
    QCOMPARE(result.output, QByteArray("read to end"));
}

void AgentProcessTest::inheritsOnlyStandardDescriptors() {
    // Descriptors opened here without close-on-exec stand for those a library might leave.
    const int leakedFile = ::open("/dev/null", O_RDONLY);
    int leakedPipe[2];
    QVERIFY(leakedFile >= 0);
    QVERIFY(::pipe(leakedPipe) == 0);

    const auto result =
        AgentProcess::run(QStringLiteral(LIST_DESCRIPTORS_PATH), {}, ownEnvironment());
    ::close(leakedFile);
    ::close(leakedPipe[0]);
    ::close(leakedPipe[1]);
    QVERIFY(result.succeeded);
    QCOMPARE(result.output, QByteArray("0\n1\n2\n"));
}

void AgentProcessTest::environmentIsExactlyTheGivenOne() {
    // The fake agent's interpreter records the environment before any shell could add to it.
    const FakeAgent agent;
    const QByteArrayList given = {
        "ACCENTED=\xc3\xa9t\xc3\xa9",
        "EMPTY=",
        "ONLY_THIS=value with spaces = and $(sign)",
    };
    const auto result = AgentProcess::run(agent.path(), {}, given);
    QVERIFY(result.succeeded);
    QFile recorded(agent.directory() + QStringLiteral("/call.0/environment"));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const QList<QByteArray> expected = {"ACCENTED=\xc3\xa9t\xc3\xa9",
                                        "EMPTY=", "ONLY_THIS=value with spaces = and $(sign)", ""};
    QCOMPARE(recorded.readAll().split('\0'), expected);
}

void AgentProcessTest::exitStatusSurvivesAnIgnoredSigchld_data() {
    QTest::addColumn<bool>("noChildWait");
    // Both ways a launcher can leave its children to be reaped by the system.
    QTest::newRow("SIGCHLD ignored") << false;
    QTest::newRow("SA_NOCLDWAIT set") << true;
}

void AgentProcessTest::exitStatusSurvivesAnIgnoredSigchld() {
    QFETCH(bool, noChildWait);

    struct sigaction before{};
    struct sigaction reaping{};
    reaping.sa_handler = noChildWait ? SIG_DFL : SIG_IGN;
    reaping.sa_flags = noChildWait ? SA_NOCLDWAIT : 0;
    sigemptyset(&reaping.sa_mask);
    QVERIFY(::sigaction(SIGCHLD, &reaping, &before) == 0);
    const FakeAgent succeeds("printf kept; exit 0");
    const FakeAgent fails("exit 3");
    const auto success = runScript(succeeds);
    const auto failure = runScript(fails);
    ::sigaction(SIGCHLD, &before, nullptr);

    QVERIFY(success.succeeded);
    QCOMPARE(success.output, QByteArray("kept"));
    QVERIFY(!failure.succeeded);
}

void AgentProcessTest::stopEndsTheAgentAndWhatItStarted_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ignoresTerm");
    QTest::addColumn<bool>("writesOn");
    QTest::addColumn<bool>("readerYields");

    // Each body says something on its output, then writes the ids of the processes it leaves
    // running: once the test sees them, the output is waiting in the pipe.
    QTest::newRow("agent waiting") << QByteArray("printf ready; echo $$ >\"$d/pids\"; "
                                                 "exec /bin/sleep 3600")
                                   << false << false << false;
    QTest::newRow("agent with a child holding its output")
        << QByteArray("printf ready; /bin/sleep 3600 & echo $! >\"$d/pids\"; "
                      "echo $$ >>\"$d/pids\"; wait")
        << false << false << false;
    QTest::newRow("agent ignoring SIGTERM")
        << QByteArray("trap '' TERM; printf ready; echo $$ >\"$d/pids\"; "
                      "while :; do /bin/sleep 0.05; done")
        << true << false << false;
    // The last process listed goes on writing without a pause: a's, and b's once the test has
    // asked for the stop and then signalled it.
    const QByteArray writer = "'" WRITE_MARKED_PATH "' \"$d/pids\"";
    const std::pair<const char *, QByteArray> writers[] = {
        {"agent writing without a pause", "printf ready; echo $$ >\"$d/pids\"; exec " + writer},
        {"agent gone, a grandchild writing without a pause",
         "printf ready; echo $$ >\"$d/pids\"; ( " + writer + " & ); exit 0"},
    };
    for (const auto &[name, body] : writers) {
        QTest::newRow(name) << body << false << true << false;
#ifdef Q_OS_LINUX
        QTest::addRow("%s, ahead of the reader", name) << body << false << true << true;
#endif
    }
}

void AgentProcessTest::stopEndsTheAgentAndWhatItStarted() {
    QFETCH(QByteArray, body);
    QFETCH(bool, ignoresTerm);
    QFETCH(bool, writesOn);
    QFETCH(bool, readerYields);

    const FakeAgent agent(body);
    const StopRequest stop = StopRequest::create();
    AgentProcess::Result result;
    result.succeeded = true;
#ifdef Q_OS_LINUX
    std::atomic<bool> onOneProcessor = false;
#endif
    std::thread runner([&] {
#ifdef Q_OS_LINUX
        if (readerYields)
            onOneProcessor = keepToThisProcessor();
#endif
        result = AgentProcess::run(agent.path(), {}, ownEnvironment(), stop);
    });
    WAIT_COMPARE(writtenPids(agent).size(), body.count("$d/pids"), defaultWaitTimeout);
    const QList<qint64> pids = writtenPids(agent);
#ifdef Q_OS_LINUX
    // On one processor with the writer, a reader of the lowest priority runs only while the
    // writer waits for room, and so never finds the pipe empty: a stopped run that read for as
    // long as the writer writes would read every b.
    if (readerYields) {
        QVERIFY(onOneProcessor);
        const sched_param none{};
        QCOMPARE(::pthread_setschedparam(runner.native_handle(), SCHED_IDLE, &none), 0);
    }
#endif

    QElapsedTimer timer;
    timer.start();
    stop.requestStop();
    if (writesOn)
        ::kill(static_cast<pid_t>(pids.last()), SIGUSR1);
    runner.join();
    const qint64 elapsed = timer.elapsed();

    QVERIFY(!result.succeeded);
    QVERIFY(result.output.startsWith("ready"));
    const QByteArray written = result.output.sliced(5);
    const qsizetype writtenAfterTheStop = written.count('b');
    QVERIFY(written == QByteArray(written.size() - writtenAfterTheStop, 'a') +
                           QByteArray(writtenAfterTheStop, 'b'));
    // SIGKILL has been sent to the whole group, but a process that is not the agent may take a
    // moment to die on a busy machine: only the agent itself is waited for.
    for (const qint64 pid : pids)
        WAIT_VERIFY2(!running(pid), qPrintable(QString::number(pid)), defaultWaitTimeout);
    QVERIFY(!hasChildren());
    // An agent that ignores SIGTERM is given its grace before SIGKILL.
    if (ignoresTerm)
        QVERIFY2(elapsed >= AgentProcess::terminationGraceMilliseconds,
                 qPrintable(QString::number(elapsed)));
    // However fast the agent goes on writing, a stopped run reads what a read already under way
    // takes and then what the pipe holds when it looks, and no more: two pipefuls at most.
    QVERIFY2(writtenAfterTheStop <= 2 * pipeCapacity(),
             qPrintable(QStringLiteral("%1 bytes written after the stop read, %2 in all")
                            .arg(writtenAfterTheStop)
                            .arg(result.output.size())));
}

void AgentProcessTest::stopBeforeTheStartStartsNothing() {
    const FakeAgent agent("exit 0");
    const StopRequest stop = StopRequest::create();
    stop.requestStop();
    const auto result = AgentProcess::run(agent.path(), {}, ownEnvironment(), stop);
    QVERIFY(!result.succeeded);
    QVERIFY(agent.calls().isEmpty());
}

QTEST_GUILESS_MAIN(AgentProcessTest)
#include "AgentProcessTest.moc"
