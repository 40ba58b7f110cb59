#include "AgentCommands.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<SetupError::Case>)

namespace {

std::optional<SetupError::Case> failureOf(const std::function<void()> &operation) {
    try {
        operation();
    } catch (const SetupError &error) {
        return error.value();
    }
    return std::nullopt;
}

} // namespace

// The stand-in agent that ships for development speaks the real agent's command line, so the
// program can be run end to end without the real one.
class StandInAgentTest : public QObject {
    Q_OBJECT

private slots:
    void answersAsTheAgentDoes_data();
    void answersAsTheAgentDoes();
    void installBeforePairingFails();
};

void StandInAgentTest::answersAsTheAgentDoes_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("reusableBefore");
    QTest::addColumn<std::optional<SetupError::Case>>("pairing");
    QTest::addColumn<std::optional<SetupError::Case>>("installation");
    QTest::addColumn<bool>("reusableAfter");

    const std::optional<SetupError::Case> ok;
    QTest::newRow("normal") << QString() << false << ok << ok << true;
    QTest::newRow("refused") << QStringLiteral("refused") << false
                             << std::optional(SetupError::refusedCode)
                             << std::optional(SetupError::installFailed) << false;
    QTest::newRow("rate limited") << QStringLiteral("rate-limited") << false
                                  << std::optional(SetupError::rateLimited)
                                  << std::optional(SetupError::installFailed) << false;
    QTest::newRow("unreachable") << QStringLiteral("unreachable") << false
                                 << std::optional(SetupError::unreachable)
                                 << std::optional(SetupError::installFailed) << false;
    QTest::newRow("installation fails") << QStringLiteral("install-fails") << false << ok
                                        << std::optional(SetupError::installFailed) << true;
    QTest::newRow("repair needed") << QStringLiteral("repair-needed") << false << ok << ok << false;
}

void StandInAgentTest::answersAsTheAgentDoes() {
    QFETCH(QString, scenario);
    QFETCH(bool, reusableBefore);
    QFETCH(std::optional<SetupError::Case>, pairing);
    QFETCH(std::optional<SetupError::Case>, installation);
    QFETCH(bool, reusableAfter);

    QTemporaryDir state;
    AgentEnvironment environment = AgentCommands::defaultEnvironment();
    environment.insert("XDG_STATE_HOME", QFile::encodeName(state.path()));
    environment.insert("VESK_STANDIN_SCENARIO", scenario.toUtf8());
    environment.insert("VESK_STANDIN_DELAY_MS", "0");
    const AgentCommands commands(QStringLiteral(STAND_IN_AGENT_PATH), {}, {}, {}, environment);

    QCOMPARE(commands.status().canReusePairing(), reusableBefore);
    QCOMPARE(failureOf([&] { commands.pair(QStringLiteral("abcd-2345")); }), pairing);
    QCOMPARE(failureOf([&] { commands.install(); }), installation);
    const AgentStatus after = commands.status();
    QCOMPARE(after.canReusePairing(), reusableAfter);
    QCOMPARE(after.service(), std::optional<bool>(!installation.has_value()));
}

void StandInAgentTest::installBeforePairingFails() {
    QTemporaryDir state;
    AgentEnvironment environment = AgentCommands::defaultEnvironment();
    environment.insert("XDG_STATE_HOME", QFile::encodeName(state.path()));
    environment.remove("VESK_STANDIN_SCENARIO");
    environment.insert("VESK_STANDIN_DELAY_MS", "0");
    const AgentCommands commands(QStringLiteral(STAND_IN_AGENT_PATH), {}, {}, {}, environment);
    QCOMPARE(failureOf([&] { commands.install(); }), std::optional(SetupError::installFailed));
}

QTEST_GUILESS_MAIN(StandInAgentTest)
#include "StandInAgentTest.moc"
