#include "AgentStatus.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <utility>

AgentStatus::AgentStatus(bool paired, std::optional<QString> state, std::optional<bool> service)
    : m_paired(paired)
    , m_state(std::move(state))
    , m_service(service) {}

namespace {

// QString::fromUtf8 would drop a leading U+FEFF as a byte order mark; inside a JSON string it is
// text like any other.
QString textOf(const std::string &utf8) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

} // namespace

std::optional<AgentStatus> AgentStatus::decode(const QByteArray &json) {
    // The reader takes a NUL byte for the end of its input and would ignore whatever follows;
    // no JSON text holds one, so refuse it outright.
    if (json.contains('\0'))
        return std::nullopt;
    const auto *begin = reinterpret_cast<const unsigned char *>(json.constData());
    const auto document = nlohmann::json::parse(begin, begin + json.size(), nullptr,
                                                /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;

    const auto paired = document.find("paired");
    if (paired == document.end() || !paired->is_boolean())
        return std::nullopt;

    std::optional<QString> state;
    if (const auto it = document.find("state"); it != document.end() && !it->is_null()) {
        if (!it->is_string())
            return std::nullopt;
        state = textOf(it->get_ref<const std::string &>());
    }

    std::optional<bool> service;
    if (const auto it = document.find("service"); it != document.end() && !it->is_null()) {
        if (!it->is_boolean())
            return std::nullopt;
        service = it->get<bool>();
    }

    return AgentStatus(paired->get<bool>(), std::move(state), service);
}

bool AgentStatus::canReusePairing() const {
    if (!m_paired)
        return false;
    return m_state != QStringLiteral("repair-needed");
}
