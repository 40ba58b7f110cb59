#include "AgentCommands.h"

#include "AgentProcess.h"
#include "CodeRules.h"

#include <QStringDecoder>

#include <utility>

namespace {

AgentProcess::Result run(const AgentCommands &commands, QStringList arguments,
                         const StopRequest &stop = {}) {
    arguments += commands.commonArguments();
    return AgentProcess::run(commands.executable(), arguments, commands.environment().entries(),
                             stop);
}

} // namespace

AgentEnvironment AgentCommands::defaultEnvironment() {
    AgentEnvironment environment = AgentEnvironment::ofThisProgram();
    environment.removeStartingWith("VESK_PRINT_AGENT_");
    return environment;
}

AgentCommands::AgentCommands(QString executable, QStringList commonArguments,
                             QStringList pairingArguments, QStringList installationArguments,
                             AgentEnvironment environment)
    : m_executable(std::move(executable))
    , m_commonArguments(std::move(commonArguments))
    , m_pairingArguments(std::move(pairingArguments))
    , m_installationArguments(std::move(installationArguments))
    , m_environment(std::move(environment)) {}

AgentStatus AgentCommands::status(const StopRequest &stop) const {
    const auto result = run(*this, {QStringLiteral("status"), QStringLiteral("--json")}, stop);
    if (!result.succeeded)
        throw SetupError(SetupError::agentUnavailable);
    auto decoded = AgentStatus::decode(result.output);
    if (!decoded)
        throw SetupError(SetupError::agentUnavailable);
    return *std::move(decoded);
}

void AgentCommands::pair(const QString &code, const StopRequest &stop) const {
    if (!validCode(code))
        throw SetupError(SetupError::invalidCode);
    const auto result =
        run(*this, QStringList{QStringLiteral("pair"), normalizedCode(code)} + m_pairingArguments,
            stop);
    if (!result.succeeded)
        throw pairingError(result.output);
}

void AgentCommands::install(const StopRequest &stop) const {
    const auto result =
        run(*this, QStringList{QStringLiteral("install")} + m_installationArguments, stop);
    if (!result.succeeded)
        throw SetupError(SetupError::installFailed);
}

SetupError AgentCommands::pairingError(const QByteArray &output) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(output);
    if (text.contains(QLatin1String("Too many attempts"), Qt::CaseSensitive))
        return SetupError::rateLimited;
    if (text.contains(QLatin1String("Pairing refused"), Qt::CaseSensitive))
        return SetupError::refusedCode;
    if (text.contains(QLatin1String("Vesk cannot be reached"), Qt::CaseSensitive))
        return SetupError::unreachable;
    return SetupError::agentUnavailable;
}

QString AgentCommands::normalizedCode(const QString &code) {
    return CodeRules::normalized(code);
}

bool AgentCommands::validCode(const QString &code) {
    return CodeRules::valid(code);
}
