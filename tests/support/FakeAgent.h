#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

// A stand-in agent for tests: a shell script whose interpreter records every call (its arguments
// and its environment, as received) in a temporary directory and then runs the given shell body
// with /bin/sh, where that directory is $d. An agent that must still be running when the test
// acts waits at a gate that the test releases (gate(), release()), never for a fixed time.
class FakeAgent {
public:
    // The script is written to `path`, by default a file in the fake agent's own directory.
    explicit FakeAgent(const QByteArray &body = {}, QString path = {});

    [[nodiscard]] QString path() const;
    [[nodiscard]] QString directory() const { return m_dir.path(); }

    // Each call's arguments, in the order the calls began.
    [[nodiscard]] QList<QStringList> calls() const;
    // Each call's command (status, pair, install), in the order the calls began.
    [[nodiscard]] QStringList commands() const;
    // The environment the call with the given index received.
    [[nodiscard]] QProcessEnvironment environmentOf(int call) const;
    // The same, `NAME=value` each, byte for byte and in the order received.
    [[nodiscard]] QList<QByteArray> environmentEntriesOf(int call) const;
    // The process id that a body wrote into the file "pid" beside it (`echo $$ >"$d/pid"`), or
    // -1 while there is none.
    [[nodiscard]] qint64 writtenPid() const;

    // Replaces the script's body; the recording prologue stays.
    void setBody(const QByteArray &body);

    // A body's shell command that waits until the test calls release() with the same name, or
    // has gone. Given `giveUpAfter`, it waits at most about as long: for an agent run that could
    // block the very thread that would release it.
    [[nodiscard]] static QByteArray gate(const QByteArray &name = {},
                                         std::chrono::seconds giveUpAfter = {});
    void release(const QByteArray &name = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// How long a test waits for the agent runs it started to end before it fails; far more than any
// of them takes, even on a loaded machine.
inline constexpr std::chrono::seconds runsDeadline{60};
// As long, in milliseconds, for what agent runs bring about: WAIT_VERIFY(…, tryTimeout),
// WAIT_COMPARE(…, tryTimeout).
inline constexpr int tryTimeout = static_cast<int>(std::chrono::milliseconds(runsDeadline).count());

// A fake agent's body that answers each of the three commands with its own shell snippet.
QByteArray agentAnswering(const QByteArray &status, const QByteArray &pair,
                          const QByteArray &install);
