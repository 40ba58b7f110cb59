// In-process benchmarks of agent runs and code rules, each beside the baseline that stands for
// what the machine allows. VESK_BENCH_MIB sets the output size of the throughput pair.
#include "AgentCommands.h"
#include "AgentProcess.h"
#include "PlatformProcess.h"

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

#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace {

qsizetype outputBytes() {
    bool set = false;
    const int mib = qEnvironmentVariableIntValue("VESK_BENCH_MIB", &set);
    return static_cast<qsizetype>(set ? mib : 256) << 20;
}

// The file the throughput pair streams, made once.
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
void bareRun(const std::vector<char *> &argv, int outputFd, bool drain) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    int pipeEnds[2] = {-1, -1};
    if (drain) {
        if (!PlatformProcess::makeCloseOnExecPipe(pipeEnds))
            std::abort();
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    if (drain) {
        close(pipeEnds[1]);
        static char buffer[1 << 16];
        while (read(pipeEnds[0], buffer, sizeof buffer) > 0) {
        }
        close(pipeEnds[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// Anonymous memory with every page already in place.
void *mapInWhole(size_t size) {
#if defined(MAP_POPULATE)
    return mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                -1, 0);
#else
    void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED) {
        const auto page = size_t(sysconf(_SC_PAGESIZE));
        for (size_t at = 0; at < size; at += page)
            static_cast<volatile char *>(memory)[at] = 0;
    }
    return memory;
#endif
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
        bareRun(argv, devNull, false);
    close(devNull);
}

void runReadsOutput(benchmark::State &state) {
    const QStringList arguments = {outputFile()};
    const QStringList environment = AgentCommands::defaultEnvironment().toStringList();
    for (auto _ : state) {
        const auto result = AgentProcess::run(QStringLiteral("/bin/cat"), arguments, environment);
        benchmark::DoNotOptimize(result.output.size());
    }
    state.SetBytesProcessed(state.iterations() * outputBytes());
}

void catThroughPipe(benchmark::State &state) {
    QByteArray file = outputFile().toLocal8Bit();
    std::vector<char *> argv = {const_cast<char *>("/bin/cat"), file.data(), nullptr};
    for (auto _ : state)
        bareRun(argv, STDOUT_FILENO, true);
    state.SetBytesProcessed(state.iterations() * outputBytes());
}

// What keeping every byte costs at the least on this machine: the same pipe read into one
// buffer of the exact final size, known in advance and mapped in whole before the first read.
void catIntoKeptMemory(benchmark::State &state) {
    QByteArray file = outputFile().toLocal8Bit();
    std::vector<char *> argv = {const_cast<char *>("/bin/cat"), file.data(), nullptr};
    const auto size = static_cast<size_t>(outputBytes()) + 1;
    for (auto _ : state) {
        void *kept = mapInWhole(size);
        if (kept == MAP_FAILED)
            std::abort();
        int pipeEnds[2] = {-1, -1};
        if (!PlatformProcess::makeCloseOnExecPipe(pipeEnds))
            std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        size_t used = 0;
        for (ssize_t count = 0;
             (count = read(pipeEnds[0], static_cast<char *>(kept) + used, size - used)) > 0;)
            used += static_cast<size_t>(count);
        close(pipeEnds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        benchmark::DoNotOptimize(used);
        munmap(kept, size);
    }
    state.SetBytesProcessed(state.iterations() * outputBytes());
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
BENCHMARK(catThroughPipe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(catIntoKeptMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(validCodeOnAMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(validCodeOnAMegabyteDropped)->Unit(benchmark::kMillisecond);
BENCHMARK(validCodeOnJoiningMarks)
    ->Unit(benchmark::kMillisecond)
    ->Arg(1 << 14)
    ->Arg(1 << 16)
    ->Arg(1 << 18);

BENCHMARK_MAIN();
