#include "BackgroundTask.h"

#include <condition_variable>
#include <mutex>

namespace {

std::mutex runningMutex;
std::condition_variable noneRunning;
int running = 0;

} // namespace

void BackgroundThreads::started() {
    const std::lock_guard lock(runningMutex);
    ++running;
}

void BackgroundThreads::finished() {
    const std::lock_guard lock(runningMutex);
    if (--running == 0)
        noneRunning.notify_all();
}

void BackgroundThreads::waitForAll() {
    std::unique_lock lock(runningMutex);
    noneRunning.wait(lock, [] { return running == 0; });
}
