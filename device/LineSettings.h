#pragma once

#include "setup/TlsFiles.h"

#include <cstdint>

// How the port is set up for the instrument: raw, 8 data bits, no parity, one stop bit, at
// baudRate; handshaking as the driver has it. A network port over TLS uses tls's files.
struct LineSettings {
    // The instrument's line speed, and the one a speed the port does not know becomes.
    static constexpr std::uint32_t kInstrumentBaudRate = 9600;

    std::uint32_t baudRate = kInstrumentBaudRate;
    TlsFiles tls{};
};
