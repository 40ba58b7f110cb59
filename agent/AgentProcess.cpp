#include "AgentProcess.h"

#include "PlatformProcess.h"
#include "SetupError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor &operator=(FileDescriptor &&other) noexcept {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~FileDescriptor() { close(); }

    [[nodiscard]] int get() const { return m_fd; }
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Keeps the pipe away from 0, 1 and 2 even when this process was started with one of them
// closed, so that the redirections below never act on the pipe itself.
int aboveStandardStreams(int fd) {
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

class SpawnSetup {
public:
    explicit SpawnSetup(int outputFd) {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attributes);
        m_ok = posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY,
                                                0) == 0 &&
               posix_spawn_file_actions_adddup2(&m_actions, outputFd, STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_adddup2(&m_actions, outputFd, STDERR_FILENO) == 0;

        // A group of its own: signals sent to this program's group (a terminal's Ctrl-C) do not
        // reach the agent, and a stopped run can end the agent together with its children.
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP;
        // Descriptors that some library opened without close-on-exec must not reach the agent.
        m_ok = m_ok && PlatformProcess::restrictInheritedDescriptors(m_actions, flags);
        // The agent starts with default signal handling and nothing blocked, whatever this
        // process has set up for itself.
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        // Their handling cannot be changed, and some systems refuse a spawn that asks to.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        sigemptyset(&none);
        m_ok = m_ok && posix_spawnattr_setpgroup(&m_attributes, 0) == 0 &&
               posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
               posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
               posix_spawnattr_setflags(&m_attributes, flags) == 0;
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
    ~SpawnSetup() {
        posix_spawnattr_destroy(&m_attributes);
        posix_spawn_file_actions_destroy(&m_actions);
    }

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] const posix_spawn_file_actions_t *actions() const { return &m_actions; }
    [[nodiscard]] const posix_spawnattr_t *attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions{};
    posix_spawnattr_t m_attributes{};
    bool m_ok = false;
};

// A null-terminated array of C strings that owns its storage.
class CStringList {
public:
    void append(QByteArray value) { m_storage.push_back(std::move(value)); }
    char *const *data() {
        m_pointers.clear();
        for (QByteArray &value : m_storage)
            m_pointers.push_back(value.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

// Waits until `fd` can be read or `wakeFd` (when given) has been written to; false for the latter.
bool readable(int fd, int wakeFd) {
    if (wakeFd < 0)
        return true;
    pollfd watched[2] = {{.fd = fd, .events = POLLIN, .revents = 0},
                         {.fd = wakeFd, .events = POLLIN, .revents = 0}};
    for (;;) {
        if (::poll(watched, 2, -1) >= 0)
            return watched[1].revents == 0;
        if (errno != EINTR)
            return true; // a plain blocking read still gives the right answer
    }
}

// Appends to `output`, from its `used` bytes on, what `fd` holds now and no more: an agent that
// never pauses must not keep a stopped run reading.
void readWhatIsHeld(int fd, QByteArray &output, qsizetype &used) {
    int held = 0;
    if (::ioctl(fd, FIONREAD, &held) != 0 || held <= 0)
        return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    output.resize(used + held);
    while (held > 0) {
        const ssize_t count = ::read(fd, output.data() + used, static_cast<size_t>(held));
        if (count > 0) {
            used += count;
            held -= static_cast<int>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
}

// Reads `fd` to its end, or until `wakeFd` is written to; `stopped` tells which. A stop keeps
// what the agent had written until then.
QByteArray readToEnd(int fd, int wakeFd, bool &stopped) {
    constexpr qsizetype minimumRead = static_cast<qsizetype>(1) << 16;
    QByteArray output;
    qsizetype used = 0;
    stopped = false;
    for (;;) {
        if (!readable(fd, wakeFd)) {
            stopped = true;
            readWhatIsHeld(fd, output, used);
            break;
        }
        if (output.size() - used < minimumRead)
            output.resize(std::max(output.size() * 2, used + minimumRead));
        const ssize_t count =
            ::read(fd, output.data() + used, static_cast<size_t>(output.size() - used));
        if (count > 0) {
            used += count;
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    output.truncate(used);
    return output;
}

int waitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// Whether the agent has exited. It is not reaped, so its process id, which is also its group's,
// stays taken and cannot name another process while the group is being signalled.
bool hasExited(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno != EINTR)
            return true;
    }
    return info.si_pid == pid;
}

// Ends a stopped agent and whatever it started: SIGTERM to its group, SIGKILL to what is left
// once the agent has exited or the grace is over, then reaps it.
int endProcessGroup(pid_t pid) {
    using namespace std::chrono;
    ::kill(-pid, SIGTERM);
    const auto deadline =
        steady_clock::now() + milliseconds(AgentProcess::terminationGraceMilliseconds);
    while (!hasExited(pid) && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    ::kill(-pid, SIGKILL);
    return waitForExit(pid);
}

// A program started with SIGCHLD ignored (the setting survives exec) has its children reaped
// by the system, and their exit statuses are lost: every run would look failed. The default
// disposition is restored before each start; a handler of someone else's stays.
void keepChildExitStatuses() {
    struct sigaction current{};
    if (::sigaction(SIGCHLD, nullptr, &current) != 0)
        return;
    const bool ignored = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
    if (!ignored && (current.sa_flags & SA_NOCLDWAIT) == 0)
        return;
    struct sigaction kept = current;
    kept.sa_flags &= ~SA_NOCLDWAIT;
    if (ignored)
        kept.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &kept, nullptr);
}

// A pipe whose two ends are closed on exec and lie above the standard streams.
bool makePipe(FileDescriptor &readEnd, FileDescriptor &writeEnd) {
    int ends[2];
    if (!PlatformProcess::makeCloseOnExecPipe(ends))
        return false;
    readEnd = FileDescriptor(aboveStandardStreams(ends[0]));
    writeEnd = FileDescriptor(aboveStandardStreams(ends[1]));
    return readEnd.get() >= 0 && writeEnd.get() >= 0;
}

} // namespace

AgentProcess::Result AgentProcess::run(const QString &executable, const QStringList &arguments,
                                       const QByteArrayList &environment, const StopRequest &stop) {
    const QByteArray program = QFile::encodeName(executable);

    CStringList argv;
    argv.append(program);
    for (const QString &argument : arguments)
        argv.append(argument.toUtf8());

    CStringList envp;
    for (const QByteArray &variable : environment)
        envp.append(variable);

    FileDescriptor readEnd;
    FileDescriptor writeEnd;
    if (!makePipe(readEnd, writeEnd))
        throw SetupError(SetupError::agentUnavailable);

    // A stop wakes the reader through a pipe of its own.
    FileDescriptor wakeRead;
    FileDescriptor wakeWrite;
    if (stop.possible() && !makePipe(wakeRead, wakeWrite))
        throw SetupError(SetupError::agentUnavailable);
    const StopRequest::Reaction wake(stop, [fd = wakeWrite.get()] {
        const char byte = 0;
        while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
        }
    });
    if (stop.requested())
        return {};

    keepChildExitStatuses();
    pid_t pid = -1;
    int spawnError = EINVAL;
    {
        SpawnSetup setup(writeEnd.get());
        if (setup.ok())
            spawnError = ::posix_spawn(&pid, program.constData(), setup.actions(),
                                       setup.attributes(), argv.data(), envp.data());
    }
    writeEnd.close();
    if (spawnError != 0)
        throw SetupError(SetupError::agentUnavailable);

    Result result;
    bool stopped = false;
    try {
        result.output = readToEnd(readEnd.get(), wakeRead.get(), stopped);
    } catch (...) {
        readEnd.close();
        waitForExit(pid);
        throw;
    }
    readEnd.close();
    if (stopped) {
        endProcessGroup(pid);
        return result;
    }
    const int status = waitForExit(pid);
    result.succeeded = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}
