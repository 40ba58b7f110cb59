#pragma once

#include "StopRequest.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

// One run of an agent executable: no shell, the given environment only, standard input from
// /dev/null, standard output and standard error merged into one pipe that is read to its end
// before the exit status is collected.
class AgentProcess {
public:
    struct Result {
        bool succeeded = false; // exited by itself with status 0
        QByteArray output;      // every byte written to either stream, in order
    };

    // Blocks until the agent has exited and its output is closed. Throws
    // SetupError::agentUnavailable when the executable cannot be started; a run that fails is
    // an ordinary result.
    //
    // The agent runs in a process group of its own, so that a terminal's Ctrl-C reaches this
    // program and not the agent. A stop requested through `stop` ends that whole group at once
    // (SIGTERM, then SIGKILL after `terminationGraceMilliseconds`), reaps the agent and reports a
    // failed run with the output read until then and what the pipe held when the stop came, and
    // no more, however fast the agent writes; a stop requested before the start starts nothing.
    //
    // `environment` is the agent's whole environment, one `NAME=value` entry each, passed on
    // byte for byte.
    [[nodiscard]] static Result run(const QString &executable, const QStringList &arguments,
                                    const QByteArrayList &environment,
                                    const StopRequest &stop = {});

    static constexpr int terminationGraceMilliseconds = 1000;
};
