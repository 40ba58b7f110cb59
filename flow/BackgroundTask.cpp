#include "BackgroundTask.h"

#include <condition_variable>
#include <mutex>

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable noneLeft;
    int count = 0;
};

// Never destroyed: a thread that a test left running may still count itself finished while the
// process exits.
Running &running() {
    static auto *const instance = new Running;
    return *instance;
}

} // namespace

CoroutineResumer *CoroutineResumer::ofThisThread() {
    // Never destroyed: a worker that a test left running may still post to it at exit.
    thread_local auto *const resumer = new CoroutineResumer;
    return resumer;
}

void CoroutineResumer::resume(void *coroutine) {
    std::coroutine_handle<>::from_address(coroutine).resume();
}

void BackgroundThreads::started() {
    Running &state = running();
    const std::scoped_lock lock(state.mutex);
    ++state.count;
}

void BackgroundThreads::finished() {
    Running &state = running();
    const std::scoped_lock lock(state.mutex);
    if (--state.count == 0)
        state.noneLeft.notify_all();
}

bool BackgroundThreads::waitForAll(std::optional<std::chrono::milliseconds> limit) {
    Running &state = running();
    std::unique_lock lock(state.mutex);
    const auto noneLeft = [&state] { return state.count == 0; };
    if (!limit) {
        state.noneLeft.wait(lock, noneLeft);
        return true;
    }
    return state.noneLeft.wait_for(lock, *limit, noneLeft);
}
