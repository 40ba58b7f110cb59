#pragma once

// Installation flow: the one model of the program. It holds all mutable state of the setup,
// runs the start-up status check and the install flow, and hands every agent run to a thread of
// its own. Its state is touched only on the main thread. It knows nothing of widgets.

#include "AgentCommands.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>

class Installer : public QObject {
    Q_OBJECT

public:
    enum class Phase : std::uint8_t { checking, form, pairing, starting, finished };
    Q_ENUM(Phase)

    explicit Installer(AgentCommands commands, Phase phase = Phase::checking,
                       QObject *parent = nullptr);
    // Ends a status query that is still running; a pairing or installation runs on to its end.
    ~Installer() override;
    Installer(const Installer &) = delete;
    Installer &operator=(const Installer &) = delete;

    [[nodiscard]] const QString &code() const { return m_code; }
    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] bool paired() const { return m_paired; }
    [[nodiscard]] const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // The code field writes every edit here, unchanged.
    void setCode(const QString &code);

    // Whether the install button may start the install flow now.
    [[nodiscard]] bool canInstall() const;

    // The start-up status query. Does nothing unless the phase is `checking`; ends in `form`,
    // with the failure's message when the agent could not answer. Its answer is applied only
    // while the phase is still `checking`: a query that answers after another one already has,
    // or after the model was stopped, changes nothing.
    QCoro::Task<> check();

    // Pairs when needed, then installs the service. Does nothing unless `canInstall` holds;
    // every failure ends in `form` with its message.
    QCoro::Task<> install();

    // For a program that is closing. The status query changes nothing, so its agent is ended at
    // once and its answer dropped. A pairing or installation that has begun runs to its end, so
    // the agent is never cut off halfway, but no agent run starts after it: a pairing that
    // succeeds returns to `form`, paired, without installing. Neither flow starts again. May be
    // called from any thread.
    void stop();

    // For a program that must end now, as when asked twice to close: stops as above and also
    // ends a pairing or installation under way, agent and all (SIGTERM to its process group,
    // then SIGKILL after a grace). The flow then returns to `form` with no message. May be called
    // from any thread.
    void abandon();

    // Waits until every agent run that any installer has started has ended, then hands each
    // outcome to its flow, which applies it if its model is still there. For the end of the
    // program, before the models go, and for tests. With `limit` (tests only: an agent run has no
    // time limit), false when runs were still under way after that long; nothing is handed over
    // then.
    static bool finishRuns(std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // Waits up to `limit` until every agent run has ended, handing nothing over: for a program
    // that is being ended from inside Qt, whose event loop will not run again.
    static bool waitForRuns(std::chrono::milliseconds limit);

signals:
    // Sent before every write to `code`, `phase`, `paired` or `errorMessage`, even when the
    // value stays the same. Observers read the model again afterwards.
    void willChange();

private:
    void setPhase(Phase phase);
    void setPaired(bool paired);
    void setErrorMessage(std::optional<QString> message);
    void returnToForm(const QString &message);
    // After an agent run of the install flow: whether the flow goes on. An abandoned run ends it
    // in `form` with no message, a failed one with the failure's.
    bool goesOnAfter(const std::optional<QString> &failure);

    QString m_code;
    Phase m_phase;
    bool m_paired = false;
    std::optional<QString> m_errorMessage;
    const AgentCommands m_commands;
    std::atomic_bool m_stopped = false;
    std::atomic_bool m_abandoned = false;
    // Ends the status query when the program closes.
    const StopRequest m_stopQueries = StopRequest::create();
    // Ends a pairing or installation only when the user insists on closing.
    const StopRequest m_stopRuns = StopRequest::create();
};
