#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// The threads that BackgroundTask has started and that have not yet ended. The program waits
// for them before it tears down what they hand their results to.
class BackgroundThreads {
public:
    // Blocks until every thread started so far has finished its work and posted its result, or
    // until `limit` has passed; false in the latter case. Their resumptions are then queued on
    // the awaiting threads' event loops.
    static bool waitForAll(std::optional<std::chrono::milliseconds> limit = std::nullopt);

    static void started();
    static void finished();
};

// Resumes, through the event loop of the thread it belongs to, the coroutines that a background
// thread hands back. The worker passes only the coroutine's address: nothing that the worker
// makes is used or freed on the awaiting thread, so the one hand-over between the two threads is
// the result, published through an atomic that the thread sanitizer sees too.
class CoroutineResumer : public QObject {
    Q_OBJECT

public:
    // The calling thread's own, made on first use and kept for the thread's whole life, so that
    // a late worker never finds it gone.
    static CoroutineResumer *ofThisThread();

    Q_INVOKABLE void resume(void *coroutine);
};

// `co_await BackgroundTask(work)` runs blocking work on a thread of its own and resumes the
// awaiting coroutine on its own thread, through that thread's event loop, with the work's
// result or the exception it threw. A thread per run, not a bounded pool: an agent that never
// exits must not keep any other run waiting for a free thread. The awaiting thread's event
// event loop must outlive the run: see BackgroundThreads::waitForAll.
template <typename Result>
class BackgroundTask {
public:
    template <typename Work>
    explicit BackgroundTask(Work work)
        : m_work(std::move(work)) {}

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        auto job = std::make_unique<Job>(
            Job{m_state, std::move(m_work), CoroutineResumer::ofThisThread(), awaiting});
        BackgroundThreads::started();
        try {
            std::thread([job = std::move(job)]() mutable {
                // Everything the run owns ends inside this scope, before the thread counts
                // itself finished; the lambda keeps only an empty pointer.
                Job::run(std::move(job));
                BackgroundThreads::finished();
            }).detach();
        } catch (...) {
            BackgroundThreads::finished();
            throw;
        }
    }

    Result await_resume() {
        (void)m_state->done.load(std::memory_order_acquire);
        if constexpr (std::is_void_v<Result>) {
            if (m_state->failure)
                std::rethrow_exception(m_state->failure);
        } else {
            // The work either returned a value or threw.
            std::optional<Result> &value = m_state->value;
            if (!value)
                std::rethrow_exception(m_state->failure);
            return std::move(*value);
        }
    }

private:
    struct Nothing {};
    struct State {
        std::conditional_t<std::is_void_v<Result>, Nothing, std::optional<Result>> value;
        std::exception_ptr failure;
        std::atomic_bool done = false;
    };

    struct Job {
        std::shared_ptr<State> state;
        std::function<Result()> work;
        CoroutineResumer *resumer;
        std::coroutine_handle<> awaiting;

        // Runs the work, publishes its outcome and queues the resumption; the job is gone
        // when this returns.
        static void run(std::unique_ptr<Job> job) {
            try {
                if constexpr (std::is_void_v<Result>)
                    job->work();
                else
                    job->state->value.emplace(job->work());
            } catch (...) {
                job->state->failure = std::current_exception();
            }
            // Pairs with the acquire in await_resume, so the outcome is published whatever the
            // event loop does to hand the resumption over.
            job->state->done.store(true, std::memory_order_release);
            // The job ends before the awaiting thread is woken, so that thread holds the last
            // reference to the outcome and frees it itself: the exception in it was read there.
            CoroutineResumer *const resumer = job->resumer;
            void *const coroutine = job->awaiting.address();
            job.reset();
            [[maybe_unused]] const bool posted = QMetaObject::invokeMethod(
                resumer, "resume", Qt::QueuedConnection, Q_ARG(void *, coroutine));
            Q_ASSERT(posted);
        }
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::function<Result()> m_work;
};

template <typename Work>
BackgroundTask(Work) -> BackgroundTask<std::invoke_result_t<Work>>;
