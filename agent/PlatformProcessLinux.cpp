#include "PlatformProcess.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

bool PlatformProcess::makeCloseOnExecPipe(int ends[2]) {
    return ::pipe2(ends, O_CLOEXEC) == 0;
}

bool PlatformProcess::restrictInheritedDescriptors(posix_spawn_file_actions_t &actions,
                                                   short & /*flags*/) {
    return posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
}

void PlatformProcess::prefaultPages(char *from, std::size_t length) {
#if defined(MADV_POPULATE_WRITE)
    // Failure (an older kernel) only means the pages fault in one by one.
    ::madvise(from, length, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)length;
#endif
}
