#include "AgentCommands.h"
#include "FakeAgent.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

extern char **environ;

Q_DECLARE_METATYPE(std::optional<SetupError>)

namespace {

enum class Operation : std::uint8_t { status, pair, install };

// Runs one operation and returns the error it threw, if any.
std::optional<SetupError> attempt(const AgentCommands &commands, Operation operation,
                                  const QString &code = QStringLiteral("abcd-2345")) {
    try {
        switch (operation) {
        case Operation::status:
            (void)commands.status();
            break;
        case Operation::pair:
            commands.pair(code);
            break;
        case Operation::install:
            commands.install();
            break;
        }
    } catch (const SetupError &error) {
        return error;
    }
    return std::nullopt;
}

QByteArray answer(const QByteArray &output, int exitStatus) {
    // printf's %b turns the backslash escapes of `output` into bytes, invalid UTF-8 included.
    return "printf '%b' '" + output + "'; exit " + QByteArray::number(exitStatus);
}

} // namespace

Q_DECLARE_METATYPE(Operation)

class AgentCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void passesCommandLines_data();
    void passesCommandLines();
    void filtersEnvironment_data();
    void filtersEnvironment();
    void environmentIsASnapshot();
    void environmentPassesByteForByte_data();
    void environmentPassesByteForByte();
    void mapsOutcomes_data();
    void mapsOutcomes();
    void invalidCodeStartsNothing();
    void missingAgentIsUnavailable_data();
    void missingAgentIsUnavailable();
};

void AgentCommandsTest::passesCommandLines_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("common");
    QTest::addColumn<QStringList>("pairing");
    QTest::addColumn<QStringList>("installation");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    const QStringList common = {QStringLiteral("--verbose")};
    const QStringList pairing = {QStringLiteral("--server"), QStringLiteral("test")};
    const QStringList installation = {QStringLiteral("--user")};
    const QStringList awkward = {QStringLiteral("two words"),
                                 QStringLiteral("'quoted' \"too\""),
                                 QStringLiteral("$(touch /tmp/x)"),
                                 QStringLiteral("*"),
                                 QString(),
                                 QStringLiteral("; rm -rf ~"),
                                 QStringLiteral(u"été")};
    const QString code = QStringLiteral("ABCD2345");

    QTest::newRow("status alone") << Operation::status << none << pairing << installation
                                  << QString()
                                  << QStringList{QStringLiteral("status"),
                                                 QStringLiteral("--json")};
    QTest::newRow("status with common")
        << Operation::status << common << pairing << installation << QString()
        << QStringList{QStringLiteral("status"), QStringLiteral("--json"),
                       QStringLiteral("--verbose")};
    QTest::newRow("pair alone") << Operation::pair << none << none << installation
                                << QStringLiteral(" abcd-2345\n")
                                << QStringList{QStringLiteral("pair"), code};
    QTest::newRow("pair with both lists")
        << Operation::pair << common << pairing << installation << QStringLiteral("ab cd 23 45")
        << QStringList{QStringLiteral("pair"), code} + pairing + common;
    QTest::newRow("pair keeps a Kelvin sign as typed")
        << Operation::pair << none << none << none << QStringLiteral(u"abcd234\u212A")
        << QStringList{QStringLiteral("pair"), QStringLiteral(u"ABCD234\u212A")};
    QTest::newRow("install alone") << Operation::install << none << pairing << none << QString()
                                   << QStringList{QStringLiteral("install")};
    QTest::newRow("install with both lists")
        << Operation::install << common << pairing << installation << QString()
        << QStringList{QStringLiteral("install")} + installation + common;
    QTest::newRow("awkward arguments arrive unchanged")
        << Operation::install << awkward << awkward << awkward << QString()
        << QStringList{QStringLiteral("install")} + awkward + awkward;
}

void AgentCommandsTest::passesCommandLines() {
    QFETCH(Operation, operation);
    QFETCH(QStringList, common);
    QFETCH(QStringList, pairing);
    QFETCH(QStringList, installation);
    QFETCH(QString, code);
    QFETCH(QStringList, expected);

    const FakeAgent agent(R"(printf '{"paired":false}')");
    const AgentCommands commands(agent.path(), common, pairing, installation);
    QCOMPARE(attempt(commands, operation, code), std::nullopt);
    QCOMPARE(agent.calls(), QList<QStringList>{expected});
}

void AgentCommandsTest::filtersEnvironment_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("reachesAgent");

    QTest::newRow("prefix and more") << QByteArray("VESK_PRINT_AGENT_TOKEN") << false;
    QTest::newRow("only the prefix") << QByteArray("VESK_PRINT_AGENT_") << false;
    QTest::newRow("prefix, lower case after") << QByteArray("VESK_PRINT_AGENT_x") << false;
    QTest::newRow("no final underscore") << QByteArray("VESK_PRINT_AGENTTOKEN") << true;
    QTest::newRow("lower case") << QByteArray("vesk_print_agent_token") << true;
    QTest::newRow("mixed case") << QByteArray("Vesk_Print_Agent_Token") << true;
    QTest::newRow("prefix inside") << QByteArray("MY_VESK_PRINT_AGENT_TOKEN") << true;
    QTest::newRow("shorter") << QByteArray("VESK_PRINT_AGEN") << true;
}

void AgentCommandsTest::filtersEnvironment() {
    QFETCH(QByteArray, name);
    QFETCH(bool, reachesAgent);

    // The value holds the prefix too: only the name is looked at.
    QVERIFY(qputenv(name.constData(), "VESK_PRINT_AGENT_VALUE"));
    const FakeAgent agent;
    const AgentCommands commands(agent.path());
    qunsetenv(name.constData());

    QCOMPARE(commands.environment().contains(name), reachesAgent);
    QCOMPARE(attempt(commands, Operation::install), std::nullopt);

    // Everything else arrives unchanged; the shell that runs the fake agent adds PWD.
    QProcessEnvironment expected = QProcessEnvironment::systemEnvironment();
    if (reachesAgent)
        expected.insert(QString::fromLatin1(name), QStringLiteral("VESK_PRINT_AGENT_VALUE"));
    QProcessEnvironment seen = agent.environmentOf(0);
    seen.remove(QStringLiteral("PWD"));
    expected.remove(QStringLiteral("PWD"));
    QCOMPARE(seen.toStringList(), expected.toStringList());
}

void AgentCommandsTest::environmentIsASnapshot() {
    const FakeAgent agent;
    QVERIFY(qputenv("VESK_SNAPSHOT_BEFORE", "1"));
    const AgentCommands commands(agent.path());
    qunsetenv("VESK_SNAPSHOT_BEFORE");
    QVERIFY(qputenv("VESK_SNAPSHOT_AFTER", "1"));
    QVERIFY(qputenv("VESK_PRINT_AGENT_AFTER", "1"));

    QCOMPARE(attempt(commands, Operation::install), std::nullopt);
    qunsetenv("VESK_SNAPSHOT_AFTER");
    qunsetenv("VESK_PRINT_AGENT_AFTER");
    const QProcessEnvironment seen = agent.environmentOf(0);
    QVERIFY(seen.contains(QStringLiteral("VESK_SNAPSHOT_BEFORE")));
    QVERIFY(!seen.contains(QStringLiteral("VESK_SNAPSHOT_AFTER")));
    QVERIFY(!seen.contains(QStringLiteral("VESK_PRINT_AGENT_AFTER")));
}

void AgentCommandsTest::environmentPassesByteForByte_data() {
    QTest::addColumn<QByteArrayList>("variables");
    QTest::addColumn<QByteArrayList>("expected");

    // Old locales' values are no UTF-8.
    QTest::newRow("Latin-1 value")
        << QByteArrayList{"VESK_LATIN1=caf\xe9"} << QByteArrayList{"VESK_LATIN1=caf\xe9"};
    QTest::newRow("value with '=' and a newline")
        << QByteArrayList{"VESK_LINES=a=b\nc=d\n"} << QByteArrayList{"VESK_LINES=a=b\nc=d\n"};
    // The agent sees the value this program's getenv sees: the first one.
    QTest::newRow("name given twice") << QByteArrayList{"VESK_TWICE=first", "VESK_TWICE=second"}
                                      << QByteArrayList{"VESK_TWICE=first"};
    QTest::newRow("names that differ only in case")
        << QByteArrayList{"VESK_CASE=upper", "vesk_case=lower", "Vesk_Case=mixed"}
        << QByteArrayList{"VESK_CASE=upper", "vesk_case=lower", "Vesk_Case=mixed"};
}

void AgentCommandsTest::environmentPassesByteForByte() {
    QFETCH(QByteArrayList, variables);
    QFETCH(QByteArrayList, expected);

    // setenv cannot give a name twice: the row's entries go in front of the environment as
    // they are, for as long as the environment is read.
    std::vector<char *> entries;
    for (QByteArray &variable : variables)
        entries.push_back(variable.data());
    for (char **entry = environ; *entry != nullptr; ++entry)
        entries.push_back(*entry);
    entries.push_back(nullptr);
    char **const before = environ;
    environ = entries.data();
    const QByteArray seenHere =
        qgetenv(variables.first().first(variables.first().indexOf('=')).constData());
    const FakeAgent agent;
    const AgentCommands commands(agent.path());
    environ = before;

    QCOMPARE(seenHere, expected.first().mid(expected.first().indexOf('=') + 1));
    QCOMPARE(attempt(commands, Operation::install), std::nullopt);
    QByteArrayList received;
    for (const QByteArray &entry : agent.environmentEntriesOf(0)) {
        const QByteArray name = entry.first(std::max<qsizetype>(entry.indexOf('='), 0));
        const bool given = std::ranges::any_of(
            variables, [&](const QByteArray &variable) { return variable.startsWith(name + '='); });
        if (given)
            received.append(entry);
    }
    // In whatever order.
    std::ranges::sort(received);
    std::ranges::sort(expected);
    QCOMPARE(received, expected);
}

void AgentCommandsTest::mapsOutcomes_data() {
    QTest::addColumn<Operation>("operation");
    // The fake agent's body: most print an output and exit with a status (answer()).
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<SetupError>>("error");

    const std::optional<SetupError> success;
    const auto pair = Operation::pair;
    const auto install = Operation::install;
    const auto status = Operation::status;

    QTest::newRow("pair succeeds") << pair << answer("Paired.", 0) << success;
    QTest::newRow("pair succeeds despite a failure phrase")
        << pair << answer("Pairing refused", 0) << success;
    QTest::newRow("too many attempts") << pair << answer("error: Too many attempts, wait\\n", 1)
                                       << std::optional<SetupError>(SetupError::rateLimited);
    QTest::newRow("pairing refused") << pair << answer("Pairing refused (code expired)", 2)
                                     << std::optional<SetupError>(SetupError::refusedCode);
    QTest::newRow("cannot be reached") << pair << answer("x Vesk cannot be reached x", 1)
                                       << std::optional<SetupError>(SetupError::unreachable);
    QTest::newRow("refused, then too many attempts")
        << pair << answer("Pairing refused\\nToo many attempts\\n", 1)
        << std::optional<SetupError>(SetupError::rateLimited);
    QTest::newRow("too many attempts, then refused")
        << pair << answer("Too many attempts\\nPairing refused\\n", 1)
        << std::optional<SetupError>(SetupError::rateLimited);
    QTest::newRow("unreachable, then refused")
        << pair << answer("Vesk cannot be reached\\nPairing refused\\n", 1)
        << std::optional<SetupError>(SetupError::refusedCode);
    QTest::newRow("phrase on standard error")
        << pair << QByteArray("printf 'Pairing refused' >&2; exit 1")
        << std::optional<SetupError>(SetupError::refusedCode);
    QTest::newRow("phrase in lower case")
        << pair << answer("pairing refused", 1)
        << std::optional<SetupError>(SetupError::agentUnavailable);
    QTest::newRow("phrase in capitals") << pair << answer("TOO MANY ATTEMPTS", 1)
                                        << std::optional<SetupError>(SetupError::agentUnavailable);
    QTest::newRow("phrase with two spaces")
        << pair << answer("Pairing  refused", 1)
        << std::optional<SetupError>(SetupError::agentUnavailable);
    QTest::newRow("empty output") << pair << answer({}, 1)
                                  << std::optional<SetupError>(SetupError::agentUnavailable);
    QTest::newRow("invalid UTF-8 only") << pair << answer(R"(\0377\0376\0300)", 1)
                                        << std::optional<SetupError>(SetupError::agentUnavailable);
    QTest::newRow("phrase between invalid bytes")
        << pair << answer(R"(\0377\0300Vesk cannot be reached\0341\0200)", 1)
        << std::optional<SetupError>(SetupError::unreachable);
    QTest::newRow("pair killed by a signal")
        << pair << QByteArray("printf 'Pairing refused'; kill -KILL $$")
        << std::optional<SetupError>(SetupError::refusedCode);

    QTest::newRow("install succeeds") << install << answer("Vesk cannot be reached", 0) << success;
    QTest::newRow("install fails")
        << install << answer({}, 1) << std::optional<SetupError>(SetupError::installFailed);
    QTest::newRow("install fails saying unreachable")
        << install << answer("Vesk cannot be reached", 1)
        << std::optional<SetupError>(SetupError::installFailed);
    QTest::newRow("install fails saying too many attempts")
        << install << answer("Too many attempts", 3)
        << std::optional<SetupError>(SetupError::installFailed);

    QTest::newRow("status readable") << status << answer(R"({"paired":true})", 0) << success;
    QTest::newRow("status with exit 1") << status << answer(R"({"paired":true})", 1)
                                        << std::optional<SetupError>(SetupError::agentUnavailable);
    QTest::newRow("status with a warning on standard error")
        << status << QByteArray(R"(printf 'warning: low disk\n' >&2; printf '{"paired":true}\n')")
        << std::optional<SetupError>(SetupError::agentUnavailable);
    QTest::newRow("status unreadable")
        << status << answer("paired", 0) << std::optional<SetupError>(SetupError::agentUnavailable);
}

void AgentCommandsTest::mapsOutcomes() {
    QFETCH(Operation, operation);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<SetupError>, error);

    const FakeAgent agent(body);
    const AgentCommands commands(agent.path());
    const auto thrown = attempt(commands, operation);
    QCOMPARE(thrown.has_value(), error.has_value());
    if (error)
        QCOMPARE(thrown->value(), error->value());
    QCOMPARE(agent.calls().size(), 1);
}

void AgentCommandsTest::invalidCodeStartsNothing() {
    const FakeAgent agent;
    const AgentCommands commands(agent.path());
    for (const QString &code : {QStringLiteral("ABCD234"), QString(), QStringLiteral("ABCD2340")}) {
        const auto thrown = attempt(commands, Operation::pair, code);
        QVERIFY(thrown.has_value());
        QCOMPARE(thrown->value(), SetupError::invalidCode);
    }
    QVERIFY(agent.calls().isEmpty());
}

void AgentCommandsTest::missingAgentIsUnavailable_data() {
    QTest::addColumn<Operation>("operation");
    QTest::newRow("status") << Operation::status;
    QTest::newRow("pair") << Operation::pair;
    QTest::newRow("install") << Operation::install;
}

void AgentCommandsTest::missingAgentIsUnavailable() {
    QFETCH(Operation, operation);
    QTemporaryDir dir;
    const AgentCommands commands(dir.filePath(QStringLiteral("Contents/MacOS/print-agent")));
    const auto thrown = attempt(commands, operation);
    QVERIFY(thrown.has_value());
    QCOMPARE(thrown->value(), SetupError::agentUnavailable);
}

QTEST_GUILESS_MAIN(AgentCommandsTest)
#include "AgentCommandsTest.moc"
