#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in agent for tests: a shell script in a temporary directory that records every call
// (its arguments and its environment) and then runs the given shell body.
class FakeAgent {
public:
    explicit FakeAgent(const QByteArray &body = {});

    [[nodiscard]] QString path() const;
    [[nodiscard]] QString directory() const { return m_dir.path(); }

    // Each call's arguments, in the order the calls began.
    [[nodiscard]] QList<QStringList> calls() const;
    // The environment the call with the given index received.
    [[nodiscard]] QProcessEnvironment environmentOf(int call) const;
    // The process id that a body wrote into the file "pid" beside it (`echo $$ >"$d/pid"`), or
    // -1 while there is none.
    [[nodiscard]] qint64 writtenPid() const;

    // Replaces the script's body; the recording prologue stays.
    void setBody(const QByteArray &body);

private:
    QTemporaryDir m_dir;
};

// A fake agent's body that answers each of the three commands with its own shell snippet.
QByteArray agentAnswering(const QByteArray &status, const QByteArray &pair,
                          const QByteArray &install);
