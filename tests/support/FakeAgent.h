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
// with /bin/sh, where that directory is $d.
class FakeAgent {
public:
    // The script is written to `path`, by default a file in the fake agent's own directory.
    explicit FakeAgent(const QByteArray &body = {}, QString path = {});

    [[nodiscard]] QString path() const;
    [[nodiscard]] QString directory() const { return m_dir.path(); }

    // Each call's arguments, in the order the calls began.
    [[nodiscard]] QList<QStringList> calls() const;
    // The environment the call with the given index received.
    [[nodiscard]] QProcessEnvironment environmentOf(int call) const;
    // The same, `NAME=value` each, byte for byte and in the order received.
    [[nodiscard]] QList<QByteArray> environmentEntriesOf(int call) const;
    // The process id that a body wrote into the file "pid" beside it (`echo $$ >"$d/pid"`), or
    // -1 while there is none.
    [[nodiscard]] qint64 writtenPid() const;

    // Replaces the script's body; the recording prologue stays.
    void setBody(const QByteArray &body);

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// How long a test waits for the agent runs it started to end before it fails; far more than any
// of them takes, even on a loaded machine.
inline constexpr std::chrono::seconds runsDeadline{60};

// A fake agent's body that answers each of the three commands with its own shell snippet.
QByteArray agentAnswering(const QByteArray &status, const QByteArray &pair,
                          const QByteArray &install);
