// Pairing codes as typed, from any UTF-8 text: an accepted code is always eight characters of
// the alphabet once normalised, and normalising is idempotent.
#include "AgentCommands.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString normalized = AgentCommands::normalizedCode(typed);
    if (AgentCommands::normalizedCode(normalized) != normalized)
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
