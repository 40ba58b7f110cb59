// In-process benchmarks of agent runs and code rules: the status query beside a bare spawn of
// the same agent, one run that reads a large output whole (for the runner's memory bound, which
// bench/run measures around it), the time a stopped run takes to return against an agent that
// never stops writing, and the code rules on long texts. VESK_BENCH_MIB sets the size of that
// output.
#include "AgentCommands.h"
#include "AgentProcess.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The registration macros number their objects with __COUNTER__, which newer clang calls an
// extension when asked to be pedantic.
#if defined(__clang__)
#if __has_warning("-Wc2y-extensions")
#pragma clang diagnostic ignored "-Wc2y-extensions"
#endif
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace {

qsizetype outputBytes() {
    bool set = false;
    const int mib = qEnvironmentVariableIntValue("VESK_BENCH_MIB", &set);
    return static_cast<qsizetype>(set ? mib : 256) << 20;
}

// The file whose whole content one run reads, made once.
const QString &outputFile() {
    static QTemporaryDir directory;
    static const QString path = [] {
        QString file = directory.filePath(QStringLiteral("output.bin"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        const QByteArray block(1 << 20, 'x');
        for (qsizetype written = 0; written < outputBytes(); written += block.size())
            out.write(block);
        return file;
    }();
    return path;
}

// Spawns `argv` with standard output on `outputFd` and waits for it: nothing else.
void bareRun(const std::vector<char *> &argv, int outputFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
}

void statusQuery(benchmark::State &state) {
    const AgentCommands commands(QStringLiteral(QUICK_AGENT_PATH));
    for (auto _ : state)
        benchmark::DoNotOptimize(commands.status().paired());
}

void bareSpawnAndWait(benchmark::State &state) {
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<char *> argv = {const_cast<char *>(QUICK_AGENT_PATH), nullptr};
    for (auto _ : state)
        bareRun(argv, devNull);
    close(devNull);
}

void runReadsOutput(benchmark::State &state) {
    const QStringList arguments = {outputFile()};
    const QByteArrayList environment = AgentCommands::defaultEnvironment().entries();
    for (auto _ : state) {
        const auto result = AgentProcess::run(QStringLiteral("/bin/cat"), arguments, environment);
        benchmark::DoNotOptimize(result.output.size());
    }
    state.SetBytesProcessed(state.iterations() * outputBytes());
}

// From the stop's request to the run's return, while the agent writes as fast as it can; beside
// it, the same for a bare spawn whose output a thread reads to its end, ended by SIGTERM.
void bareStopWhileTheAgentWrites(benchmark::State &state) {
    std::vector<char *> argv = {const_cast<char *>("/usr/bin/yes"), nullptr};
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        std::thread reader([fd = pipeFds[0]] {
            char buffer[65536];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto requested = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        reader.join();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - requested).count());
        close(pipeFds[0]);
    }
}

void stopWhileTheAgentWrites(benchmark::State &state) {
    const QByteArrayList environment = AgentCommands::defaultEnvironment().entries();
    for (auto _ : state) {
        const StopRequest stop = StopRequest::create();
        AgentProcess::Result result;
        std::chrono::steady_clock::time_point returned;
        std::thread runner([&] {
            result = AgentProcess::run(QStringLiteral("/usr/bin/yes"), {}, environment, stop);
            returned = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto requested = std::chrono::steady_clock::now();
        stop.requestStop();
        runner.join();
        // Not counted: handing back the memory of what was read, whoever holds it.
        state.SetIterationTime(std::chrono::duration<double>(returned - requested).count());
        benchmark::DoNotOptimize(result.output.size());
    }
}

// A megabyte of letters is decided by its first characters; one of spaces and hyphens, which
// the code rules drop, only by its end.
void validCodeOnAMegabyte(benchmark::State &state) {
    const QString typed(1 << 20, QLatin1Char('a'));
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentCommands::validCode(typed));
}

void validCodeOnAMegabyteDropped(benchmark::State &state) {
    const QString typed = QStringLiteral("- ").repeated(1 << 19);
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentCommands::validCode(typed));
}

// Marks that each start a character of their own, behind line breaks, but join the letter
// before them once the breaks are dropped: the kept text stays one character however long.
void validCodeOnJoiningMarks(benchmark::State &state) {
    const QString typed =
        QLatin1Char('A') +
        QStringLiteral(u"\n\u0301").repeated(static_cast<qsizetype>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentCommands::validCode(typed));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(statusQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(bareSpawnAndWait)->Unit(benchmark::kMicrosecond);
BENCHMARK(runReadsOutput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bareStopWhileTheAgentWrites)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(stopWhileTheAgentWrites)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(validCodeOnAMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(validCodeOnAMegabyteDropped)->Unit(benchmark::kMillisecond);
BENCHMARK(validCodeOnJoiningMarks)
    ->Unit(benchmark::kMillisecond)
    ->Arg(1 << 14)
    ->Arg(1 << 16)
    ->Arg(1 << 18);

BENCHMARK_MAIN();
