#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The agent's answer to `status --json`.
class AgentStatus {
public:
    // Reads one JSON text holding an object; any departure from RFC 8259 or from the expected
    // types yields nothing.
    [[nodiscard]] static std::optional<AgentStatus> decode(const QByteArray &json);

    [[nodiscard]] bool paired() const { return m_paired; }
    [[nodiscard]] const std::optional<QString> &state() const { return m_state; }
    [[nodiscard]] std::optional<bool> service() const { return m_service; }

    // A pairing flagged for repair must be replaced; any other paired state can be kept.
    [[nodiscard]] bool canReusePairing() const;

private:
    AgentStatus(bool paired, std::optional<QString> state, std::optional<bool> service);

    bool m_paired;
    std::optional<QString> m_state;
    std::optional<bool> m_service;
};
