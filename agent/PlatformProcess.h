#pragma once

#include <spawn.h>

// What starting an agent needs from the system and each system offers in its own way. Each has an
// implementation file of its own, which agent/CMakeLists.txt picks.
namespace PlatformProcess {

// Makes a pipe whose two ends are closed on exec. False, with errno set, when it cannot.
[[nodiscard]] bool makeCloseOnExecPipe(int ends[2]);

// Sees to it that the spawned program inherits no descriptor but 0, 1 and 2, through `actions`
// or `flags` (for posix_spawnattr_setflags), as the system allows. Call it once the actions have
// put everything in place on 0, 1 and 2. False when it cannot.
[[nodiscard]] bool restrictInheritedDescriptors(posix_spawn_file_actions_t &actions, short &flags);

} // namespace PlatformProcess
