#include "Installer.h"
#include "FakeAgent.h"
#include "WaitFor.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <optional>

namespace {

using Phase = Installer::Phase;

const QString unavailable = SetupError(SetupError::agentUnavailable).message();

QString describe(const Installer &installer) {
    const auto phase = QMetaEnum::fromType<Phase>().valueToKey(static_cast<int>(installer.phase()));
    const std::optional<QString> &message = installer.errorMessage();
    return QStringLiteral("code=%1 phase=%2 paired=%3 error=%4")
        .arg(installer.code(), QLatin1String(phase),
             installer.paired() ? QStringLiteral("yes") : QStringLiteral("no"),
             message ? QLatin1Char('"') + *message + QLatin1Char('"') : QStringLiteral("none"));
}

QString state(const QString &code, const char *phase, bool paired,
              const std::optional<QString> &error = std::nullopt) {
    return QStringLiteral("code=%1 phase=%2 paired=%3 error=%4")
        .arg(code, QLatin1String(phase), paired ? QStringLiteral("yes") : QStringLiteral("no"),
             error ? QLatin1Char('"') + *error + QLatin1Char('"') : QStringLiteral("none"));
}

// The model's whole state at every notification, which is the state before each write.
class Recorder {
public:
    explicit Recorder(Installer &installer)
        : m_installer(installer) {
        QObject::connect(&installer, &Installer::willChange, &installer,
                         [this] { m_states.append(describe(m_installer)); });
    }
    // The states seen at each notification, followed by the current one.
    [[nodiscard]] QStringList withFinal() const {
        return m_states + QStringList{describe(m_installer)};
    }
    [[nodiscard]] qsizetype notifications() const { return m_states.size(); }

private:
    Installer &m_installer;
    QStringList m_states;
};

const QByteArray ok = "exit 0";
const QByteArray fail = "exit 1";

} // namespace

class InstallerTest : public QObject {
    Q_OBJECT

private slots:
    void checkOutcomes_data();
    void checkOutcomes();
    void checkOutsideCheckingDoesNothing();
    void installOutcomes_data();
    void installOutcomes();
    void canInstall_data();
    void canInstall();
    void refusedInstallChangesNothing_data();
    void refusedInstallChangesNothing();
    void secondInstallStartsNoFlow();
    void overlappingChecksApplyOnlyTheFirstAnswer();
    void lateAnswerLeavesTheFlowAlone_data();
    void lateAnswerLeavesTheFlowAlone();
    void stopEndsTheCheckAndDropsItsAnswer();
    void stopLetsTheRunningStepEnd_data();
    void stopLetsTheRunningStepEnd();
    void abandonEndsTheRunningStep_data();
    void abandonEndsTheRunningStep();
    void destroyedWhileARunIsPending_data();
    void destroyedWhileARunIsPending();
    void discardedCheckStillApplies();
    void afterFailedInstallOnlyInstalls();
    void mainThreadStaysLive_data();
    void mainThreadStaysLive();
    void hungAgentDelaysNoOtherRun();
    void cleanup();

private:
    QList<qint64> m_hungAgents;
};

void InstallerTest::cleanup() {
    for (const qint64 pid : std::as_const(m_hungAgents))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    m_hungAgents.clear();
}

void InstallerTest::checkOutcomes_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QStringList>("states");

    const QString start = state({}, "checking", false);
    QTest::newRow("reusable pairing")
        << QByteArray(R"(printf '{"paired":true}')")
        << QStringList{start, state({}, "checking", true), state({}, "form", true)};
    QTest::newRow("not paired: same value written again")
        << QByteArray(R"(printf '{"paired":false}')")
        << QStringList{start, start, state({}, "form", false)};
    QTest::newRow("pairing needs repair")
        << QByteArray(R"(printf '{"paired":true,"state":"repair-needed"}')")
        << QStringList{start, start, state({}, "form", false)};
    QTest::newRow("exit 1") << QByteArray(R"(printf '{"paired":true}'; exit 1)")
                            << QStringList{start, state({}, "checking", false, unavailable),
                                           state({}, "form", false, unavailable)};
    QTest::newRow("unreadable") << QByteArray("printf 'Paired'")
                                << QStringList{start, state({}, "checking", false, unavailable),
                                               state({}, "form", false, unavailable)};
    QTest::newRow("agent missing") << QByteArray("MISSING")
                                   << QStringList{start, state({}, "checking", false, unavailable),
                                                  state({}, "form", false, unavailable)};
}

void InstallerTest::checkOutcomes() {
    QFETCH(QByteArray, status);
    QFETCH(QStringList, states);

    const FakeAgent agent(agentAnswering(status, fail, fail));
    const QString path =
        status == "MISSING" ? agent.directory() + QStringLiteral("/missing") : agent.path();
    Installer installer(AgentCommands{path});
    Recorder recorder(installer);
    QCoro::waitFor(installer.check());
    QCOMPARE(recorder.withFinal(), states);
    QCOMPARE(recorder.notifications(), 2);
}

void InstallerTest::checkOutsideCheckingDoesNothing() {
    const FakeAgent agent(agentAnswering(R"(printf '{"paired":true}')", ok, ok));
    for (const Phase phase : {Phase::form, Phase::pairing, Phase::starting, Phase::finished}) {
        Installer installer(AgentCommands{agent.path()}, phase);
        Recorder recorder(installer);
        auto task = installer.check();
        QVERIFY(task.isReady());
        QCOMPARE(recorder.notifications(), 0);
    }
    QVERIFY(agent.calls().isEmpty());
}

void InstallerTest::installOutcomes_data() {
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("pair");
    QTest::addColumn<QByteArray>("install");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QList<QStringList>>("calls");

    // Unpaired rows start from a failed status check, so a message is on screen when the
    // button is pressed and the flow must clear it first.
    const QString code = QStringLiteral("abcd 2345");
    const QStringList pairCall = {QStringLiteral("pair"), QStringLiteral("ABCD2345")};
    const QStringList installCall = {QStringLiteral("install")};
    const QString installFailed = SetupError(SetupError::installFailed).message();
    const QString refused = SetupError(SetupError::refusedCode).message();
    const QString rateLimited = SetupError(SetupError::rateLimited).message();
    const QString unreachable = SetupError(SetupError::unreachable).message();

    const QString notACode = QStringLiteral("not a code");
    QTest::newRow("paired, installation succeeds")
        << true << notACode << fail << ok
        << QStringList{state(notACode, "form", true), state(notACode, "form", true),
                       state(notACode, "starting", true), state(notACode, "finished", true)}
        << QList<QStringList>{installCall};
    QTest::newRow("paired, installation fails")
        << true << QString() << fail << QByteArray("echo 'Vesk cannot be reached'; exit 1")
        << QStringList{state({}, "form", true), state({}, "form", true),
                       state({}, "starting", true), state({}, "starting", true, installFailed),
                       state({}, "form", true, installFailed)}
        << QList<QStringList>{installCall};
    QTest::newRow("paired, agent gone before installing")
        << true << QString() << fail << QByteArray("MISSING")
        << QStringList{state({}, "form", true), state({}, "form", true),
                       state({}, "starting", true), state({}, "starting", true, unavailable),
                       state({}, "form", true, unavailable)}
        << QList<QStringList>{};
    // A failed pairing takes the same road back to the form whatever its message.
    struct PairingFailure {
        const char *row;
        QByteArray agent;
        QString message;
    };
    const PairingFailure pairingFailures[] = {
        {.row = "pairing refused",
         .agent = "echo 'Pairing refused' >&2; exit 1",
         .message = refused},
        {.row = "too many attempts",
         .agent = "echo 'Too many attempts'; exit 1",
         .message = rateLimited},
        {.row = "service unreachable",
         .agent = "echo 'Vesk cannot be reached'; exit 1",
         .message = unreachable},
        {.row = "pairing fails without a known phrase", .agent = fail, .message = unavailable},
    };
    for (const PairingFailure &failure : pairingFailures) {
        QTest::newRow(failure.row)
            << false << code << failure.agent << ok
            << QStringList{state(code, "form", false, unavailable), state(code, "form", false),
                           state(code, "pairing", false),
                           state(code, "pairing", false, failure.message),
                           state(code, "form", false, failure.message)}
            << QList<QStringList>{pairCall};
    }
    QTest::newRow("both succeed") << false << code << ok << ok
                                  << QStringList{state(code, "form", false, unavailable),
                                                 state(code, "form", false),
                                                 state(code, "pairing", false),
                                                 state(code, "pairing", true),
                                                 state({}, "pairing", true),
                                                 state({}, "starting", true),
                                                 state({}, "finished", true)}
                                  << QList<QStringList>{pairCall, installCall};
    QTest::newRow("pairing succeeds, installation fails")
        << false << code << ok << fail
        << QStringList{state(code, "form", false, unavailable),
                       state(code, "form", false),
                       state(code, "pairing", false),
                       state(code, "pairing", true),
                       state({}, "pairing", true),
                       state({}, "starting", true),
                       state({}, "starting", true, installFailed),
                       state({}, "form", true, installFailed)}
        << QList<QStringList>{pairCall, installCall};
}

void InstallerTest::installOutcomes() {
    QFETCH(bool, paired);
    QFETCH(QString, code);
    QFETCH(QByteArray, pair);
    QFETCH(QByteArray, install);
    QFETCH(QStringList, states);
    QFETCH(QList<QStringList>, calls);

    const QByteArray status = paired ? R"(printf '{"paired":true}')" : fail;
    FakeAgent agent(agentAnswering(status, pair, install));
    Installer installer(AgentCommands{agent.path()});
    QCoro::waitFor(installer.check());
    installer.setCode(code);
    QCOMPARE(describe(installer), states.first());

    // "MISSING": the agent disappears between the check and the press.
    if (install == "MISSING")
        QVERIFY(QFile::remove(agent.path()));
    Recorder recorder(installer);
    QCoro::waitFor(installer.install());
    QCOMPARE(recorder.withFinal(), states);
    QCOMPARE(agent.calls().mid(1), calls);
}

void InstallerTest::canInstall_data() {
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("expected");

    const QString valid = QStringLiteral("abcd-2345");
    const QString invalid = QStringLiteral("abcd-234");
    const auto name = [](Phase phase) {
        return QMetaEnum::fromType<Phase>().valueToKey(static_cast<int>(phase));
    };
    for (const QString &code : {valid, invalid, QString()}) {
        for (const bool paired : {false, true})
            QTest::addRow("form, %s, code \"%s\"", paired ? "paired" : "unpaired", qPrintable(code))
                << Phase::form << paired << code << (paired || code == valid);
        for (const Phase phase :
             {Phase::checking, Phase::pairing, Phase::starting, Phase::finished})
            QTest::addRow("%s, code \"%s\"", name(phase), qPrintable(code))
                << phase << false << code << false;
    }
}

void InstallerTest::canInstall() {
    QFETCH(Phase, phase);
    QFETCH(bool, paired);
    QFETCH(QString, code);
    QFETCH(bool, expected);

    // `paired` is reached the way the program reaches it, through a check.
    const FakeAgent agent(agentAnswering(
        paired ? R"(printf '{"paired":true}')" : R"(printf '{"paired":false}')", ok, ok));
    Installer installer(AgentCommands{agent.path()},
                        phase == Phase::form ? Phase::checking : phase);
    if (phase == Phase::form)
        QCoro::waitFor(installer.check());
    QCOMPARE(installer.phase(), phase);
    QCOMPARE(installer.paired(), paired);
    installer.setCode(code);
    QCOMPARE(installer.canInstall(), expected);
}

void InstallerTest::refusedInstallChangesNothing_data() {
    QTest::addColumn<Phase>("phase");
    QTest::newRow("checking") << Phase::checking;
    QTest::newRow("form with an invalid code") << Phase::form;
    QTest::newRow("pairing") << Phase::pairing;
    QTest::newRow("starting") << Phase::starting;
    QTest::newRow("finished") << Phase::finished;
}

void InstallerTest::refusedInstallChangesNothing() {
    QFETCH(Phase, phase);

    // A failed check leaves a message that a refused press must leave in place.
    const FakeAgent agent(agentAnswering(fail, ok, ok));
    Installer failedCheck(AgentCommands{agent.path()});
    QCoro::waitFor(failedCheck.check());
    Installer other(AgentCommands{agent.path()}, phase);
    Installer &installer = phase == Phase::form ? failedCheck : other;
    installer.setCode(QStringLiteral("ABCD234"));
    const QString before = describe(installer);
    const qsizetype callsBefore = agent.calls().size();

    Recorder recorder(installer);
    auto task = installer.install();
    QVERIFY(task.isReady());
    QCOMPARE(recorder.notifications(), 0);
    QCOMPARE(describe(installer), before);
    QCOMPARE(agent.calls().size(), callsBefore);
}

void InstallerTest::secondInstallStartsNoFlow() {
    const FakeAgent agent(
        agentAnswering(R"(printf '{"paired":false}')", FakeAgent::gate("pair"), ok));
    Installer installer(AgentCommands{agent.path()});
    QCoro::waitFor(installer.check());
    installer.setCode(QStringLiteral("ABCD2345"));

    auto first = installer.install();
    auto second = installer.install();
    QVERIFY(second.isReady());
    agent.release("pair");
    QCoro::waitFor(first);
    QCOMPARE(installer.phase(), Phase::finished);
    const QList<QStringList> calls = agent.calls().mid(1);
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).first(), QStringLiteral("pair"));
    QCOMPARE(calls.at(1).first(), QStringLiteral("install"));
}

void InstallerTest::overlappingChecksApplyOnlyTheFirstAnswer() {
    // The agent's first call answers late and says paired; its second answers at once and
    // says not. Either query may be the one that reaches the agent first.
    FakeAgent agent(
        agentAnswering(R"(if [ "$n" = 0 ]; then )" + FakeAgent::gate("status") +
                           R"(; printf '{"paired":true}'; else printf '{"paired":false}'; fi)",
                       ok, ok));
    Installer installer(AgentCommands{agent.path()});
    Recorder recorder(installer);
    auto first = installer.check();
    auto second = installer.check();
    QVERIFY(!first.isReady() && !second.isReady());
    WAIT_COMPARE(installer.phase(), Phase::form, tryTimeout);
    agent.release("status");
    QCoro::waitFor(first);
    QCoro::waitFor(second);

    const QString start = state({}, "checking", false);
    QCOMPARE(recorder.withFinal(), (QStringList{start, start, state({}, "form", false)}));
    QCOMPARE(agent.calls().size(), 2);
}

void InstallerTest::lateAnswerLeavesTheFlowAlone_data() {
    QTest::addColumn<QByteArray>("lateAnswer");
    QTest::addColumn<Phase>("arrivesIn");

    // Whatever the late answer says, and wherever the user has got to.
    const QByteArray paired = R"(printf '{"paired":true}')";
    const QByteArray repair = R"(printf '{"paired":true,"state":"repair-needed"}')";
    QTest::newRow("paired, during the form") << paired << Phase::form;
    QTest::newRow("paired, during pairing") << paired << Phase::pairing;
    QTest::newRow("failure, during pairing") << fail << Phase::pairing;
    QTest::newRow("not paired, while starting") << repair << Phase::starting;
    QTest::newRow("failure, once finished") << fail << Phase::finished;
}

void InstallerTest::lateAnswerLeavesTheFlowAlone() {
    QFETCH(QByteArray, lateAnswer);
    QFETCH(Phase, arrivesIn);

    FakeAgent agent(agentAnswering(R"(if [ "$n" = 0 ]; then )" + FakeAgent::gate("status") + "; " +
                                       lateAnswer + R"(; else printf '{"paired":false}'; fi)",
                                   FakeAgent::gate("pair"), FakeAgent::gate("install")));
    Installer installer(AgentCommands{agent.path()});
    auto first = installer.check();
    auto second = installer.check();
    WAIT_COMPARE(installer.phase(), Phase::form, tryTimeout);

    installer.setCode(QStringLiteral("ABCD2345"));
    std::optional<QCoro::Task<>> flow;
    if (arrivesIn != Phase::form)
        flow = installer.install();
    if (arrivesIn == Phase::starting || arrivesIn == Phase::finished)
        agent.release("pair");
    if (arrivesIn == Phase::finished)
        agent.release("install");
    WAIT_COMPARE(installer.phase(), arrivesIn, tryTimeout);

    const QString before = describe(installer);
    Recorder recorder(installer);
    agent.release("status");
    QCoro::waitFor(first);
    QCoro::waitFor(second);
    QCOMPARE(recorder.notifications(), 0);
    QCOMPARE(describe(installer), before);

    agent.release("pair");
    agent.release("install");
    if (flow)
        QCoro::waitFor(*flow);
    QCOMPARE(installer.phase(), arrivesIn == Phase::form ? Phase::form : Phase::finished);
    QCOMPARE(agent.calls().size(), arrivesIn == Phase::form ? 2 : 4);
}

void InstallerTest::stopEndsTheCheckAndDropsItsAnswer() {
    FakeAgent agent(agentAnswering(R"(echo $$ >"$d/pid"; exec /bin/sleep 3600)", ok, ok));
    Installer installer(AgentCommands{agent.path()});
    Recorder recorder(installer);
    auto check = installer.check();
    WAIT_VERIFY(agent.writtenPid() > 0, tryTimeout);
    const auto pid = static_cast<pid_t>(agent.writtenPid());

    installer.stop();
    QCoro::waitFor(check);
    QCOMPARE(recorder.notifications(), 0);
    QCOMPARE(installer.phase(), Phase::checking);
    // The agent was this process's child and has been reaped: its id names nothing now.
    QCOMPARE(::kill(pid, 0), -1);

    // Neither flow starts again.
    QVERIFY(installer.check().isReady());
    QCOMPARE(agent.calls().size(), 1);
}

void InstallerTest::stopLetsTheRunningStepEnd_data() {
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QByteArray>("pair");
    QTest::addColumn<QByteArray>("install");
    QTest::addColumn<QString>("finalState");
    QTest::addColumn<QStringList>("commands");

    const QString code = QStringLiteral("ABCD2345");
    const QString refused = SetupError(SetupError::refusedCode).message();
    const QString installFailed = SetupError(SetupError::installFailed).message();
    QTest::newRow("pairing succeeds: no installation after it")
        << false << FakeAgent::gate() << ok << state({}, "form", true)
        << QStringList{QStringLiteral("status"), QStringLiteral("pair")};
    QTest::newRow("pairing refused")
        << false << FakeAgent::gate() + "; echo 'Pairing refused'; exit 1" << ok
        << state(code, "form", false, refused)
        << QStringList{QStringLiteral("status"), QStringLiteral("pair")};
    QTest::newRow("installation succeeds")
        << true << ok << FakeAgent::gate() << state(code, "finished", true)
        << QStringList{QStringLiteral("status"), QStringLiteral("install")};
    QTest::newRow("installation fails")
        << true << ok << FakeAgent::gate() + "; exit 1" << state(code, "form", true, installFailed)
        << QStringList{QStringLiteral("status"), QStringLiteral("install")};
}

void InstallerTest::stopLetsTheRunningStepEnd() {
    QFETCH(bool, paired);
    QFETCH(QByteArray, pair);
    QFETCH(QByteArray, install);
    QFETCH(QString, finalState);
    QFETCH(QStringList, commands);

    FakeAgent agent(agentAnswering(
        paired ? R"(printf '{"paired":true}')" : R"(printf '{"paired":false}')", pair, install));
    Installer installer(AgentCommands{agent.path()});
    QCoro::waitFor(installer.check());
    installer.setCode(QStringLiteral("ABCD2345"));
    auto flow = installer.install();
    QCOMPARE(installer.phase(), paired ? Phase::starting : Phase::pairing);

    installer.stop();
    QVERIFY(!flow.isReady());
    agent.release();
    QCoro::waitFor(flow);
    QCOMPARE(describe(installer), finalState);
    QCOMPARE(agent.commands(), commands);

    // A stopped model starts nothing more, even when the button could be pressed.
    QVERIFY(installer.install().isReady());
    QCOMPARE(agent.calls().size(), commands.size());
}

void InstallerTest::abandonEndsTheRunningStep_data() {
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QString>("step");
    QTest::newRow("pairing") << false << QStringLiteral("pair");
    QTest::newRow("installation") << true << QStringLiteral("install");
}

void InstallerTest::abandonEndsTheRunningStep() {
    QFETCH(bool, paired);
    QFETCH(QString, step);

    // An agent that never ends by itself. (One that shrugs off SIGTERM as well is the runner's
    // to end, and its test's.)
    const QByteArray hung = R"(echo $$ >"$d/pid"; exec /bin/sleep 3600)";
    FakeAgent agent(
        agentAnswering(paired ? R"(printf '{"paired":true}')" : R"(printf '{"paired":false}')",
                       paired ? ok : hung, paired ? hung : ok));
    Installer installer(AgentCommands{agent.path()});
    QCoro::waitFor(installer.check());
    installer.setCode(QStringLiteral("ABCD2345"));
    auto flow = installer.install();
    WAIT_VERIFY(agent.writtenPid() > 0, tryTimeout);

    installer.abandon();
    QCoro::waitFor(flow);
    // Ended and reaped; back to the form with nothing to tell, and nothing after it.
    QCOMPARE(::kill(pid_t(agent.writtenPid()), 0), -1);
    QCOMPARE(installer.phase(), Phase::form);
    QCOMPARE(installer.errorMessage(), std::nullopt);
    QVERIFY(installer.install().isReady());
    QCOMPARE(agent.commands(), (QStringList{QStringLiteral("status"), step}));
}

void InstallerTest::destroyedWhileARunIsPending_data() {
    QTest::addColumn<bool>("duringCheck");
    QTest::newRow("status query") << true;
    QTest::newRow("pairing") << false;
}

void InstallerTest::destroyedWhileARunIsPending() {
    QFETCH(bool, duringCheck);

    FakeAgent agent(agentAnswering(duringCheck ? R"(echo $$ >"$d/pid"; exec /bin/sleep 3600)"
                                               : R"(printf '{"paired":false}')",
                                   FakeAgent::gate(), ok));
    auto installer = std::make_unique<Installer>(AgentCommands{agent.path()});
    std::optional<QCoro::Task<>> flow = installer->check();
    if (!duringCheck) {
        QCoro::waitFor(*flow);
        installer->setCode(QStringLiteral("ABCD2345"));
        flow = installer->install();
        QCOMPARE(installer->phase(), Phase::pairing);
    } else {
        WAIT_VERIFY(agent.writtenPid() > 0, tryTimeout);
    }

    installer.reset();
    // The query's agent is ended with its model; a pairing runs to its end and installs
    // nothing. The flows then resume and find their model gone.
    agent.release();
    QVERIFY(Installer::finishRuns(runsDeadline));
    QVERIFY(flow->isReady());
    if (duringCheck)
        QCOMPARE(::kill(pid_t(agent.writtenPid()), 0), -1);
    QCOMPARE(agent.calls().size(), duringCheck ? 1 : 2);
}

void InstallerTest::discardedCheckStillApplies() {
    // Nothing keeps the task, as when the window that started it has gone away.
    const FakeAgent agent(
        agentAnswering(FakeAgent::gate("status") + R"(; printf '{"paired":true}')", ok, ok));
    Installer installer(AgentCommands{agent.path()});
    (void)installer.check();
    QCOMPARE(installer.phase(), Phase::checking);
    agent.release("status");
    WAIT_COMPARE(installer.phase(), Phase::form, tryTimeout);
    QVERIFY(installer.paired());
}

void InstallerTest::afterFailedInstallOnlyInstalls() {
    FakeAgent agent(agentAnswering(R"(printf '{"paired":false}')", ok, fail));
    Installer installer(AgentCommands{agent.path()});
    QCoro::waitFor(installer.check());
    installer.setCode(QStringLiteral("ABCD2345"));
    QCoro::waitFor(installer.install());
    QCOMPARE(installer.phase(), Phase::form);
    QVERIFY(installer.paired());
    QCOMPARE(installer.code(), QString());

    agent.setBody(agentAnswering(R"(printf '{"paired":false}')", fail, ok));
    QVERIFY(installer.canInstall());
    QCoro::waitFor(installer.install());
    QCOMPARE(installer.phase(), Phase::finished);
    QCOMPARE(installer.errorMessage(), std::nullopt);
    const QList<QStringList> calls = agent.calls();
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls.at(3), QStringList{QStringLiteral("install")});
}

void InstallerTest::mainThreadStaysLive_data() {
    QTest::addColumn<QByteArray>("install");
    // An agent run on the main thread would wait for the release that only the main thread can
    // make: the gate gives up at last, and the test fails instead of hanging.
    const QByteArray gate = FakeAgent::gate("install", std::chrono::minutes(2));
    QTest::newRow("agent waits") << gate;
    QTest::newRow("agent writes 1 MiB") << "/usr/bin/head -c 1048576 /dev/zero; " + gate;
}

void InstallerTest::mainThreadStaysLive() {
    QFETCH(QByteArray, install);

    const FakeAgent agent(agentAnswering(R"(printf '{"paired":true}')", ok, install));
    Installer installer(AgentCommands{agent.path()});
    QCoro::waitFor(installer.check());

    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
    timer.start();
    auto flow = installer.install();
    // A blocked main thread would see no tick while the agent runs, which it does until released.
    WAIT_VERIFY(ticks >= 5, tryTimeout);
    QCOMPARE(installer.phase(), Phase::starting);
    agent.release("install");
    QCoro::waitFor(flow);
    QCOMPARE(installer.phase(), Phase::finished);
}

void InstallerTest::hungAgentDelaysNoOtherRun() {
    const FakeAgent hung(agentAnswering("echo $$ > \"$d/pid\"; exec /bin/sleep 3600", ok, ok));
    Installer stuck(AgentCommands{hung.path()});
    (void)stuck.check();
    WAIT_VERIFY(hung.writtenPid() > 0, tryTimeout);
    m_hungAgents.append(hung.writtenPid());

    const FakeAgent agent(agentAnswering(R"(printf '{"paired":false}')", ok, ok));
    Installer installer(AgentCommands{agent.path()});
    QCoro::waitFor(installer.check());
    installer.setCode(QStringLiteral("ABCD2345"));
    QCoro::waitFor(installer.install());
    QCOMPARE(installer.phase(), Phase::finished);
    QCOMPARE(stuck.phase(), Phase::checking);

    // Once the hung agent is gone, its check ends like any failed one.
    cleanup();
    WAIT_COMPARE(stuck.phase(), Phase::form, tryTimeout);
    QCOMPARE(stuck.errorMessage(), unavailable);
}

QTEST_GUILESS_MAIN(InstallerTest)
#include "InstallerTest.moc"
