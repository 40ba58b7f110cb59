#include "Installer.h"

#include "BackgroundTask.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

// GCC 12 destroys a temporary that lives across a co_await twice, so every awaited operation is
// first stored in a named variable.

namespace {

// Runs `work` on a thread of its own; yields nothing on success, the message to show otherwise.
template <typename Work>
QCoro::Task<std::optional<QString>> failureOf(Work work) {
    std::exception_ptr failure;
    try {
        BackgroundTask run(std::move(work));
        co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return SetupError::messageFor(failure);
    co_return std::nullopt;
}

} // namespace

Installer::Installer(AgentCommands commands, Phase phase, QObject *parent)
    : QObject(parent)
    , m_phase(phase)
    , m_commands(std::move(commands)) {}

Installer::~Installer() {
    m_stopQueries.requestStop();
}

void Installer::stop() {
    m_stopped = true;
    m_stopQueries.requestStop();
}

void Installer::abandon() {
    stop();
    m_abandoned = true;
    m_stopRuns.requestStop();
}

bool Installer::finishRuns(std::optional<std::chrono::milliseconds> limit) {
    if (!BackgroundThreads::waitForAll(limit))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

bool Installer::waitForRuns(std::chrono::milliseconds limit) {
    return BackgroundThreads::waitForAll(limit);
}

void Installer::setCode(const QString &code) {
    emit willChange();
    m_code = code;
}

void Installer::setPhase(Phase phase) {
    emit willChange();
    m_phase = phase;
}

void Installer::setPaired(bool paired) {
    emit willChange();
    m_paired = paired;
}

void Installer::setErrorMessage(std::optional<QString> message) {
    emit willChange();
    m_errorMessage = std::move(message);
}

bool Installer::canInstall() const {
    if (m_phase != Phase::form)
        return false;
    if (m_paired)
        return true;
    return AgentCommands::validCode(m_code);
}

QCoro::Task<> Installer::check() {
    if (m_phase != Phase::checking || m_stopped)
        co_return;

    const QPointer<Installer> self(this);
    std::optional<bool> reusable;
    try {
        BackgroundTask query([commands = m_commands, stop = m_stopQueries] {
            return commands.status(stop).canReusePairing();
        });
        reusable = co_await query;
    } catch (...) {
        // Whatever went wrong, the user is told the agent did not open.
        reusable.reset();
    }
    // A window shown again while the first query ran starts a second one. Only the first answer
    // is applied: a later one would take a form that is in use, or a pairing under way, back
    // to the start.
    if (!self || m_stopped || m_phase != Phase::checking)
        co_return;

    if (reusable)
        setPaired(*reusable);
    else
        setErrorMessage(SetupError(SetupError::agentUnavailable).message());
    setPhase(Phase::form);
}

QCoro::Task<> Installer::install() {
    // Everything up to the first phase change runs without a suspension, so a second call that
    // arrives meanwhile finds the phase no longer `form` and returns here.
    if (!canInstall() || m_stopped)
        co_return;
    setErrorMessage(std::nullopt);

    const QPointer<Installer> self(this);
    const AgentCommands commands = m_commands;
    const QString code = m_code;
    const StopRequest stop = m_stopRuns;

    if (!m_paired) {
        setPhase(Phase::pairing);
        auto pairing = failureOf([commands, code, stop] { commands.pair(code, stop); });
        const auto failure = co_await std::move(pairing);
        if (!self || !goesOnAfter(failure))
            co_return;
        setPaired(true);
        setCode(QString());
        if (m_stopped) {
            setPhase(Phase::form);
            co_return;
        }
    }

    setPhase(Phase::starting);
    auto installation = failureOf([commands, stop] { commands.install(stop); });
    const auto failure = co_await std::move(installation);
    if (!self || !goesOnAfter(failure))
        co_return;
    setPhase(Phase::finished);
}

bool Installer::goesOnAfter(const std::optional<QString> &failure) {
    if (m_abandoned) {
        setPhase(Phase::form);
        return false;
    }
    if (failure) {
        returnToForm(*failure);
        return false;
    }
    return true;
}

void Installer::returnToForm(const QString &message) {
    // The message is stored first, so whoever reacts to the phase already finds it.
    setErrorMessage(message);
    setPhase(Phase::form);
}
