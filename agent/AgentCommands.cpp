#include "AgentCommands.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <utility>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace {

const QString codeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
constexpr int codeLength = 8;

bool isWhiteSpace(QStringView cluster) {
    return QChar::isSpace(cluster.at(0).isHighSurrogate() && cluster.size() > 1
                              ? QChar::surrogateToUcs4(cluster.at(0), cluster.at(1))
                              : cluster.at(0).unicode());
}

bool inAlphabet(QStringView cluster) {
    const QString composed = cluster.toString().normalized(QString::NormalizationForm_C);
    return composed.size() == 1 && codeAlphabet.contains(composed.at(0));
}

// Calls `visit` with each grapheme cluster of `text` in order until it returns false.
template <typename Visit>
void forEachCharacter(const QString &text, Visit visit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        if (!visit(QStringView(text).sliced(start, end - start)))
            return;
        start = end;
    }
}

// Each character that the normalised code keeps: not White_Space by its first code point, and
// not a lone hyphen-minus.
template <typename Visit>
void forEachKeptCharacter(const QString &upper, Visit visit) {
    forEachCharacter(upper, [&visit](QStringView character) {
        if (isWhiteSpace(character) || character == u"-")
            return true;
        return visit(character);
    });
}

// The number of characters in `text`, counting no further than `limit`.
int characterCount(const QString &text, int limit) {
    int count = 0;
    forEachCharacter(text, [&count, limit](QStringView) { return ++count < limit; });
    return count;
}

// Whether the normalised form of `text` holds clearly more than eight characters; it is built,
// into `normalized` when given, only as far as that takes. Removing characters may join their
// neighbours into one, so the count of a prefix is trusted only once it is clearly past eight: a
// boundary inside the prefix never moves when more text follows. The count is taken each time
// the kept text has doubled, so that counting stays linear even when it all joins into one.
bool holdsTooManyCharacters(const QString &text, QString *normalized = nullptr) {
    QString kept;
    qsizetype nextCount = 16;
    bool tooMany = false;
    forEachKeptCharacter(text.toUpper(), [&](QStringView character) {
        kept += character;
        if (kept.size() < nextCount)
            return true;
        nextCount = kept.size() * 2;
        tooMany = characterCount(kept, codeLength + 2) > codeLength + 1;
        return !tooMany;
    });
    if (normalized != nullptr)
        *normalized = std::move(kept);
    return tooMany;
}

} // namespace

Environment AgentCommands::defaultEnvironment() {
    static const QString strippedPrefix = QStringLiteral("VESK_PRINT_AGENT_");
    Environment environment;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const QByteArray variable(*entry);
        const qsizetype separator = variable.indexOf('=');
        if (separator < 0)
            continue;
        const QString name = QString::fromLocal8Bit(variable.left(separator));
        if (name.startsWith(strippedPrefix, Qt::CaseSensitive))
            continue;
        environment.insert(name, QString::fromLocal8Bit(variable.mid(separator + 1)));
    }
    return environment;
}

AgentCommands::AgentCommands(QString executable, QStringList commonArguments,
                             QStringList pairingArguments, QStringList installationArguments,
                             Environment environment)
    : m_executable(std::move(executable))
    , m_commonArguments(std::move(commonArguments))
    , m_pairingArguments(std::move(pairingArguments))
    , m_installationArguments(std::move(installationArguments))
    , m_environment(std::move(environment)) {}

AgentProcess::Result AgentCommands::run(QStringList arguments, const std::stop_token &stop) const {
    arguments += m_commonArguments;
    return AgentProcess::run(m_executable, arguments, m_environment, stop);
}

AgentStatus AgentCommands::status(const std::stop_token &stop) const {
    const auto result = run({QStringLiteral("status"), QStringLiteral("--json")}, stop);
    if (!result.succeeded)
        throw SetupError(SetupError::agentUnavailable);
    auto decoded = AgentStatus::decode(result.output);
    if (!decoded)
        throw SetupError(SetupError::agentUnavailable);
    return *std::move(decoded);
}

void AgentCommands::pair(const QString &code) const {
    if (!validCode(code))
        throw SetupError(SetupError::invalidCode);
    const auto result =
        run(QStringList{QStringLiteral("pair"), normalizedCode(code)} + m_pairingArguments);
    if (!result.succeeded)
        throw pairingError(result.output);
}

void AgentCommands::install() const {
    const auto result = run(QStringList{QStringLiteral("install")} + m_installationArguments);
    if (!result.succeeded)
        throw SetupError(SetupError::installFailed);
}

SetupError AgentCommands::pairingError(const QByteArray &output) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(output);
    if (text.contains(QLatin1String("Too many attempts"), Qt::CaseSensitive))
        return SetupError::rateLimited;
    if (text.contains(QLatin1String("Pairing refused"), Qt::CaseSensitive))
        return SetupError::refusedCode;
    if (text.contains(QLatin1String("Vesk cannot be reached"), Qt::CaseSensitive))
        return SetupError::unreachable;
    return SetupError::agentUnavailable;
}

QString AgentCommands::normalizedCode(const QString &code) {
    QString normalized;
    forEachKeptCharacter(code.toUpper(), [&normalized](QStringView character) {
        normalized += character;
        return true;
    });
    return normalized;
}

bool AgentCommands::validCode(const QString &code) {
    // A huge paste is usually decided by its first characters, so prefixes, each four times the
    // last, are tried before the whole text is upper-cased and segmented; that adds at most a
    // third when only the end decides. A prefix may split its last character, so it can only
    // prove the code too long.
    for (qsizetype length = 64; length < code.size(); length *= 4) {
        const qsizetype cut = code.at(length - 1).isHighSurrogate() ? length - 1 : length;
        if (holdsTooManyCharacters(code.left(cut)))
            return false;
    }
    QString normalized;
    if (holdsTooManyCharacters(code, &normalized) ||
        characterCount(normalized, codeLength + 1) != codeLength)
        return false;
    bool allInAlphabet = true;
    forEachCharacter(normalized, [&allInAlphabet](QStringView character) {
        allInAlphabet = inAlphabet(character);
        return allInAlphabet;
    });
    return allInAlphabet;
}
