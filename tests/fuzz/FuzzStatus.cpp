// Status reports straight from the agent's output: whatever the bytes, decoding either refuses
// them or yields a record that obeys the reuse rule, and the JSON text must stand alone.
#include "AgentStatus.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto status = AgentStatus::decode(bytes);
    if (!status)
        return 0;

    const bool repair = status->state() == QStringLiteral("repair-needed");
    if (status->canReusePairing() != (status->paired() && !repair))
        std::abort();
    // Anything after the value is refused; whitespace around it changes nothing.
    if (AgentStatus::decode(bytes + "x"))
        std::abort();
    const auto padded = AgentStatus::decode(" \n\t" + bytes + "\r\n");
    if (!padded || padded->paired() != status->paired() || padded->state() != status->state() ||
        padded->service() != status->service())
        std::abort();
    return 0;
}
