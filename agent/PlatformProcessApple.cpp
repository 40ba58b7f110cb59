#include "PlatformProcess.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

bool PlatformProcess::makeCloseOnExecPipe(int ends[2]) {
    if (::pipe(ends) != 0)
        return false;
    // Another thread's spawn between pipe() and fcntl() cannot take these ends along: every
    // spawn of ours sets POSIX_SPAWN_CLOEXEC_DEFAULT, which passes on only what it is given.
    if (::fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0)
        return true;
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    errno = error;
    return false;
}

bool PlatformProcess::restrictInheritedDescriptors(posix_spawn_file_actions_t & /*actions*/,
                                                   short &flags) {
    // Only the descriptors that the file actions name survive the exec.
    flags = static_cast<short>(flags | POSIX_SPAWN_CLOEXEC_DEFAULT);
    return true;
}
