#pragma once

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// `co_await BackgroundTask(work)` runs blocking work on a thread of its own and resumes the
// awaiting coroutine on its own thread, through that thread's event loop, with the work's
// result or the exception it threw. A thread per run, not a bounded pool: an agent that never
// exits must not keep any other run waiting for a free thread.
template <typename Result>
class BackgroundTask {
public:
    template <typename Work>
    explicit BackgroundTask(Work work)
        : m_work(std::move(work)) {}

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        const QPointer<QObject> context = QAbstractEventDispatcher::instance();
        std::thread([state = m_state, work = std::move(m_work), context, awaiting] {
            try {
                if constexpr (std::is_void_v<Result>)
                    work();
                else
                    state->value.emplace(work());
            } catch (...) {
                state->failure = std::current_exception();
            }
            // Pairs with the acquire in await_resume, so the outcome is published whatever the
            // event loop does to hand the resumption over.
            state->done.store(true, std::memory_order_release);
            QMetaObject::invokeMethod(
                context, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
        }).detach();
    }

    Result await_resume() {
        (void)m_state->done.load(std::memory_order_acquire);
        if (m_state->failure)
            std::rethrow_exception(m_state->failure);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*m_state->value);
    }

private:
    struct Nothing {};
    struct State {
        std::conditional_t<std::is_void_v<Result>, Nothing, std::optional<Result>> value;
        std::exception_ptr failure;
        std::atomic_bool done = false;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::function<Result()> m_work;
};

template <typename Work>
BackgroundTask(Work) -> BackgroundTask<std::invoke_result_t<Work>>;
