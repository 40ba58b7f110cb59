#include "CloseSignals.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array handled = {SIGTERM, SIGINT, SIGHUP};

// Both ends stay open for the life of the process: a handler never writes into a descriptor
// that has been closed and perhaps reused.
int readEnd = -1;
std::atomic_int writeEnd = -1;

extern "C" void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request: nothing is lost by dropping this one.
    (void)::write(writeEnd.load(std::memory_order_relaxed), &byte, 1);
    errno = savedErrno;
}

bool setFlags(int fd, int descriptorFlags, int statusFlags) {
    return ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | descriptorFlags) == 0 &&
           ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | statusFlags) == 0;
}

// One read of the requests the pipe holds, up to a bufferful. Reading on until the pipe was empty
// never ended while signals kept coming: each read's return let the next signal write a byte
// again, and a sender that repeats itself kept the event loop, and the closing program with it,
// from running. What comes during the read waits for the next call.
QByteArray readRequests() {
    if (readEnd < 0)
        return {};
    std::array<char, 64> bytes{};
    for (;;) {
        const ssize_t count = ::read(readEnd, bytes.data(), bytes.size());
        if (count >= 0)
            return {bytes.data(), static_cast<qsizetype>(count)};
        if (errno != EINTR)
            return {};
    }
}

} // namespace

void CloseSignals::catchFromNowOn() {
    if (readEnd >= 0)
        return;
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    if (!setFlags(ends[0], FD_CLOEXEC, O_NONBLOCK) || !setFlags(ends[1], FD_CLOEXEC, O_NONBLOCK)) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    readEnd = ends[0];
    writeEnd.store(ends[1]);
    for (const int signalNumber : handled) {
        struct sigaction action{};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

CloseSignals::CloseSignals(QObject *parent)
    : QObject(parent) {
    catchFromNowOn();
    if (readEnd < 0)
        return;
    // A pipe that already holds requests makes the notifier fire as soon as the loop runs.
    m_notifier = new QSocketNotifier(static_cast<qintptr>(readEnd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CloseSignals::readPending);
}

CloseSignals::~CloseSignals() {
    // From here on the requests are read by nobody: the program is ending anyway.
    delete m_notifier;
}

bool CloseSignals::takePending() {
    return !readRequests().isEmpty();
}

void CloseSignals::readPending() {
    for (const char byte : readRequests())
        emit received(static_cast<unsigned char>(byte));
}
