#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
#include <thread>
#include <type_traits>
#include <utility>

// Runs blocking work on a thread of its own and hands back a future for its result, or for the
// exception it threw. A thread per run, not a bounded pool: an agent that never exits must not
// keep any other run waiting for a free thread.
class BackgroundTask {
public:
    template <typename Work>
    static QFuture<std::invoke_result_t<Work>> run(Work work) {
        using Result = std::invoke_result_t<Work>;
        QPromise<Result> promise;
        QFuture<Result> future = promise.future();
        promise.start();
        std::thread([promise = std::move(promise), work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    work();
                else
                    promise.addResult(work());
            } catch (...) {
                promise.setException(std::current_exception());
            }
            promise.finish();
        }).detach();
        return future;
    }
};
