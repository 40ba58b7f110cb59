#include "CloseSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array handled = {SIGTERM, SIGINT, SIGHUP};

std::atomic_int writeEnd = -1;
std::array<struct sigaction, handled.size()> previous{};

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

} // namespace

CloseSignals::CloseSignals(QObject *parent)
    : QObject(parent) {
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    if (!setFlags(m_readEnd, FD_CLOEXEC, O_NONBLOCK) ||
        !setFlags(m_writeEnd, FD_CLOEXEC, O_NONBLOCK))
        return;
    writeEnd.store(m_writeEnd);

    m_notifier = new QSocketNotifier(qintptr(m_readEnd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CloseSignals::readPending);

    for (std::size_t i = 0; i < handled.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(handled[i], &action, &previous[i]);
    }
}

CloseSignals::~CloseSignals() {
    if (m_notifier != nullptr) {
        for (std::size_t i = 0; i < handled.size(); ++i)
            ::sigaction(handled[i], &previous[i], nullptr);
        writeEnd.store(-1);
    }
    if (m_readEnd >= 0)
        ::close(m_readEnd);
    if (m_writeEnd >= 0)
        ::close(m_writeEnd);
}

void CloseSignals::readPending() {
    unsigned char byte = 0;
    for (;;) {
        const ssize_t count = ::read(m_readEnd, &byte, 1);
        if (count == 1)
            emit received(int(byte));
        else if (count < 0 && errno == EINTR)
            continue;
        else
            break;
    }
}
