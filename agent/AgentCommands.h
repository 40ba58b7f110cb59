#pragma once

// Agent control: how the print agent that ships beside the program is run, what its answers
// mean, and the rules for pairing codes. Everything here is synchronous and blocks while the
// agent runs, so it belongs on a background thread. This layer knows nothing of the installer's
// state or of any window.

#include "AgentEnvironment.h"
#include "AgentStatus.h"
#include "SetupError.h"
#include "StopRequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class AgentCommands {
public:
    // The program's environment, read now, byte for byte, without the variables whose names
    // begin with `VESK_PRINT_AGENT_`: those configure the agent for testing and must not leak
    // from the environment of whoever started the setup program.
    [[nodiscard]] static AgentEnvironment defaultEnvironment();

    explicit AgentCommands(QString executable, QStringList commonArguments = {},
                           QStringList pairingArguments = {},
                           QStringList installationArguments = {},
                           AgentEnvironment environment = defaultEnvironment());

    [[nodiscard]] const QString &executable() const { return m_executable; }
    [[nodiscard]] const QStringList &commonArguments() const { return m_commonArguments; }
    [[nodiscard]] const AgentEnvironment &environment() const { return m_environment; }

    // `status --json`. Throws SetupError::agentUnavailable unless the agent exits with status 0
    // and prints exactly one well-formed status object. The query changes nothing, so it may be
    // stopped: a stop ends the agent at once and counts as a failure.
    [[nodiscard]] AgentStatus status(const StopRequest &stop = {}) const;

    // Pairs the agent with the code as the user typed it. Throws invalidCode before starting
    // anything when the code breaks the rules, otherwise the error the agent's output names.
    // A stop, for a program that must end now, ends the agent and counts as a failure.
    void pair(const QString &code, const StopRequest &stop = {}) const;

    // Has the agent install and start its service. Throws installFailed on a failed run; a stop
    // ends the agent and counts as one.
    void install(const StopRequest &stop = {}) const;

    // Upper case, without whitespace and hyphens; counted in user-perceived characters.
    [[nodiscard]] static QString normalizedCode(const QString &code);
    // Exactly eight characters of the code alphabet once normalised.
    [[nodiscard]] static bool validCode(const QString &code);

    // The error that a failed pairing run's output stands for.
    [[nodiscard]] static SetupError pairingError(const QByteArray &output);

private:
    QString m_executable;
    QStringList m_commonArguments;
    QStringList m_pairingArguments;
    QStringList m_installationArguments;
    AgentEnvironment m_environment;
};
