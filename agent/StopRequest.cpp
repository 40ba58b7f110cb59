#include "StopRequest.h"

#include <utility>

StopRequest StopRequest::create() {
    StopRequest request;
    request.m_state = std::make_shared<State>();
    return request;
}

bool StopRequest::requested() const {
    if (!m_state)
        return false;
    const std::scoped_lock lock(m_state->mutex);
    return m_state->requested;
}

void StopRequest::requestStop() const {
    if (!m_state)
        return;
    const std::scoped_lock lock(m_state->mutex);
    if (m_state->requested)
        return;
    m_state->requested = true;
    for (const auto &reaction : m_state->reactions)
        reaction();
}

StopRequest::Reaction::Reaction(const StopRequest &request, std::function<void()> reaction) {
    if (!request.m_state)
        return;
    const std::scoped_lock lock(request.m_state->mutex);
    if (request.m_state->requested) {
        reaction();
        return;
    }
    m_state = request.m_state;
    m_entry = m_state->reactions.insert(m_state->reactions.end(), std::move(reaction));
}

StopRequest::Reaction::~Reaction() {
    if (!m_state)
        return;
    const std::scoped_lock lock(m_state->mutex);
    m_state->reactions.erase(m_entry);
}
