// A failed pairing's output, whatever its bytes, maps to exactly the error of the first of the
// agent's phrases in table order, and to agentUnavailable when none is there.
#include "AgentCommands.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray output(reinterpret_cast<const char *>(data), qsizetype(size));
    const SetupError error = AgentCommands::pairingError(output);

    // The phrases are ASCII, and decoding never swallows an ASCII byte, so the raw bytes
    // decide the same way as the decoded text.
    SetupError expected = SetupError::agentUnavailable;
    if (output.contains("Too many attempts"))
        expected = SetupError::rateLimited;
    else if (output.contains("Pairing refused"))
        expected = SetupError::refusedCode;
    else if (output.contains("Vesk cannot be reached"))
        expected = SetupError::unreachable;
    if (!(error == expected))
        std::abort();
    return 0;
}
