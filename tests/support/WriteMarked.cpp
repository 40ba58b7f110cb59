// Writes to its standard output without a pause, in writes larger than a pipe holds, so that it
// always has more waiting: the letter a until it receives SIGUSR1, then 8 MiB of the letter b,
// and ends. A reader can so tell what was written after the signal was sent, and a reader that
// reads on for as long as the writer writes still comes to an end.
//
// Started as `write-marked FILE`: once its first write has ended, so that it is under way and the
// signal no longer ends it, it appends its process id to FILE, one line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t told = 0;

void tell(int /*signal*/) {
    told = 1;
}

bool announce(const char *path) {
    std::FILE *file = std::fopen(path, "a");
    if (file == nullptr)
        return false;
    std::fprintf(file, "%ld\n", static_cast<long>(::getpid()));
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    struct sigaction action{};
    action.sa_handler = tell;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, a write waiting for room ends at the signal and the next one writes b.
    if (::sigaction(SIGUSR1, &action, nullptr) != 0)
        return 2;

    constexpr std::size_t size = std::size_t{1} << 20;
    static char a[size];
    static char b[size];
    std::memset(a, 'a', size);
    std::memset(b, 'b', size);
    bool announced = false;
    for (std::size_t marked = 0; marked < 8 * size;) {
        const bool afterSignal = told != 0;
        const ssize_t count = ::write(STDOUT_FILENO, afterSignal ? b : a, size);
        if (count < 0 && errno != EINTR)
            return 1;
        if (afterSignal && count > 0)
            marked += static_cast<std::size_t>(count);
        if (!announced && !announce(argv[1]))
            return 2;
        announced = true;
    }
    return 0;
}
