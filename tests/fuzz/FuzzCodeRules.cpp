// Pairing codes as typed, from any UTF-8 text: an accepted code is always eight characters of
// the alphabet once normalised, validCode agrees with the rule as written, and normalising is
// idempotent.
#include "AgentCommands.h"

#include <QTextBoundaryFinder>

#include <cstdint>
#include <cstdlib>

namespace {

// The rule as written, without the early stop that validCode takes.
bool validByDefinition(const QString &normalized) {
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, normalized);
    int count = 0;
    bool inAlphabet = true;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        const QString composed =
            normalized.mid(start, end - start).normalized(QString::NormalizationForm_C);
        inAlphabet = inAlphabet && composed.size() == 1 && alphabet.contains(composed.at(0));
        ++count;
        start = end;
    }
    return count == 8 && inAlphabet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString normalized = AgentCommands::normalizedCode(typed);
    if (AgentCommands::normalizedCode(normalized) != normalized)
        std::abort();
    if (AgentCommands::validCode(typed) != validByDefinition(normalized))
        std::abort();

    if (AgentCommands::validCode(typed)) {
        static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
        const QString composed = normalized.normalized(QString::NormalizationForm_C);
        if (composed.size() != 8)
            std::abort();
        for (const QChar c : composed) {
            if (!alphabet.contains(c))
                std::abort();
        }
        if (!AgentCommands::validCode(normalized))
            std::abort();
    }
    return 0;
}
