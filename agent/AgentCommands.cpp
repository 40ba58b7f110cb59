#include "AgentCommands.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <utility>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace {

const QString codeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
constexpr int codeLength = 8;

bool isWhiteSpace(const QString &cluster) {
    return QChar::isSpace(cluster.at(0).isHighSurrogate() && cluster.size() > 1
                              ? QChar::surrogateToUcs4(cluster.at(0), cluster.at(1))
                              : cluster.at(0).unicode());
}

bool inAlphabet(const QString &cluster) {
    const QString composed = cluster.normalized(QString::NormalizationForm_C);
    return composed.size() == 1 && codeAlphabet.contains(composed.at(0));
}

// Calls `visit` with each grapheme cluster of `text` in order until it returns false.
template <typename Visit>
void forEachCharacter(const QString &text, Visit visit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        if (!visit(text.mid(start, end - start)))
            return;
        start = end;
    }
}

// Each character that the normalised code keeps: not White_Space by its first code point, and
// not a lone hyphen-minus.
template <typename Visit>
void forEachKeptCharacter(const QString &upper, Visit visit) {
    forEachCharacter(upper, [&visit](const QString &character) {
        if (isWhiteSpace(character) || character == QLatin1String("-"))
            return true;
        return visit(character);
    });
}

// The number of characters in `text`, counting no further than `limit`.
int characterCount(const QString &text, int limit) {
    int count = 0;
    forEachCharacter(text, [&count, limit](const QString &) { return ++count < limit; });
    return count;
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

AgentProcess::Result AgentCommands::run(QStringList arguments) const {
    arguments += m_commonArguments;
    return AgentProcess::run(m_executable, arguments, m_environment);
}

AgentStatus AgentCommands::status() const {
    const auto result = run({QStringLiteral("status"), QStringLiteral("--json")});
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
    forEachKeptCharacter(code.toUpper(), [&normalized](const QString &character) {
        normalized += character;
        return true;
    });
    return normalized;
}

bool AgentCommands::validCode(const QString &code) {
    // Builds the normalised code only as far as it can still be eight characters long, so a
    // keystroke in a huge paste stays cheap. Removing characters may join their neighbours into
    // one, so the count of a prefix is trusted only once it is clearly past eight: a boundary
    // inside the prefix never moves when more text follows.
    QString normalized;
    int sinceCheck = 0;
    bool tooLong = false;
    forEachKeptCharacter(code.toUpper(), [&](const QString &character) {
        normalized += character;
        if (++sinceCheck < 16)
            return true;
        sinceCheck = 0;
        tooLong = characterCount(normalized, codeLength + 2) > codeLength + 1;
        return !tooLong;
    });
    if (tooLong || characterCount(normalized, codeLength + 1) != codeLength)
        return false;
    bool allInAlphabet = true;
    forEachCharacter(normalized, [&allInAlphabet](const QString &character) {
        allInAlphabet = inAlphabet(character);
        return allInAlphabet;
    });
    return allInAlphabet;
}
