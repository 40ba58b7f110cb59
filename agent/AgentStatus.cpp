#include "AgentStatus.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <algorithm>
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
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

qsizetype skipDigits(QByteArrayView text, qsizetype at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    return at;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, the whole of `text`.
bool isWellFormedNumber(QByteArrayView text) {
    qsizetype at = text.startsWith('-') ? 1 : 0;
    if (at == text.size())
        return false;
    if (text[at] == '0')
        ++at;
    else if (const qsizetype end = skipDigits(text, at); end > at)
        at = end;
    else
        return false;
    if (at < text.size() && text[at] == '.') {
        const qsizetype end = skipDigits(text, at + 1);
        if (end == at + 1)
            return false;
        at = end;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const qsizetype end = skipDigits(text, at);
        if (end == at)
            return false;
        at = end;
    }
    return at == text.size();
}

// The report's numbers are never read, and the reader refuses a well-formed number that a
// double cannot hold (1e400), so each well-formed number outside a string reaches it as 0.
// Anything else is left exactly as it was, for the reader to judge.
QByteArray withNumbersAsZero(const QByteArray &json) {
    QByteArray result;
    result.reserve(json.size());
    const qsizetype size = json.size();
    qsizetype at = 0;
    while (at < size) {
        const char c = json[at];
        qsizetype end = at + 1;
        if (c == '"') {
            while (end < size && json[end] != '"')
                end += json[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, size);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            while (end < size && isNumberCharacter(json[end]))
                ++end;
            if (isWellFormedNumber(QByteArrayView(json).sliced(at, end - at))) {
                result += '0';
                at = end;
                continue;
            }
        }
        result += QByteArrayView(json).sliced(at, end - at);
        at = end;
    }
    return result;
}

} // namespace

std::optional<AgentStatus> AgentStatus::decode(const QByteArray &json) {
    // The reader takes a NUL byte for the end of its input and would ignore whatever follows;
    // no JSON text holds one, so refuse it outright.
    if (json.contains('\0'))
        return std::nullopt;
    // The reader would skip a byte order mark; the report is the JSON value and nothing else.
    if (json.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    const QByteArray text = withNumbersAsZero(json);
    const char *begin = text.constData();
    const auto document = nlohmann::json::parse(begin, begin + text.size(), nullptr,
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
