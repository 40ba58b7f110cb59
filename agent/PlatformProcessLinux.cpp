#include "PlatformProcess.h"

#include <fcntl.h>
#include <unistd.h>

bool PlatformProcess::makeCloseOnExecPipe(int ends[2]) {
    return ::pipe2(ends, O_CLOEXEC) == 0;
}

bool PlatformProcess::restrictInheritedDescriptors(posix_spawn_file_actions_t &actions,
                                                   short & /*flags*/) {
    return posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
}
