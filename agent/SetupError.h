#pragma once

#include <QString>

#include <cstdint>
#include <exception>

// One of the fixed setup failures, each with the single French sentence the user is shown.
// Agent operations throw it; nothing else about a failure is kept.
class SetupError : public std::exception {
public:
    enum Case : std::uint8_t {
        invalidCode,
        refusedCode,
        rateLimited,
        unreachable,
        installFailed,
        agentUnavailable,
    };

    // Implicit on purpose: `throw SetupError(SetupError::refusedCode)` and comparisons against a
    // bare case read as the failure they name.
    SetupError(Case value) noexcept // NOLINT(google-explicit-constructor)
        : m_case(value) {}

    // What the user is told about any failure of an agent operation: a setup error's own
    // message, and the message of agentUnavailable for anything else.
    [[nodiscard]] static QString messageFor(const std::exception_ptr &failure);

    [[nodiscard]] Case value() const noexcept { return m_case; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override;

    friend bool operator==(const SetupError &a, const SetupError &b) noexcept {
        return a.m_case == b.m_case;
    }

private:
    Case m_case;
};
