#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>

// A request to stop work that runs on another thread. Copies share one request: whoever holds a
// copy may make it, and every run handed a copy sees it. A default-made one can never be made,
// so a run given it goes on to its end.
class StopRequest {
    struct State;

public:
    StopRequest() = default;
    // A request that `requestStop` can make.
    [[nodiscard]] static StopRequest create();

    // Whether this request can ever be made.
    [[nodiscard]] bool possible() const { return m_state != nullptr; }
    [[nodiscard]] bool requested() const;
    // Makes the request; once made it stays made. Runs every registered reaction.
    void requestStop() const;

    // Runs `reaction` once when the request is made, on the thread that makes it, or at once
    // when it has already been made. Once this object is destroyed, the reaction neither runs
    // nor will run.
    class Reaction {
    public:
        Reaction(const StopRequest &request, std::function<void()> reaction);
        ~Reaction();
        Reaction(const Reaction &) = delete;
        Reaction &operator=(const Reaction &) = delete;

    private:
        std::shared_ptr<State> m_state;
        std::list<std::function<void()>>::iterator m_entry;
    };

private:
    struct State {
        // Held while reactions run, so that a Reaction's destructor waits for its own.
        std::mutex mutex;
        bool requested = false;
        std::list<std::function<void()>> reactions;
    };
    std::shared_ptr<State> m_state;
};
