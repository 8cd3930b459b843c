/*
 * Telnet command codes shared by TelnetComPort and ServerRefusal; WILL through DONT are
 * contiguous, which the range checks rely on.
 */
#pragma once

#include <cstdint>

// Telnet's command bytes (RFC 854).
inline constexpr std::uint8_t kTelnetIac = 255;
inline constexpr std::uint8_t kTelnetDont = 254;
inline constexpr std::uint8_t kTelnetDo = 253;
inline constexpr std::uint8_t kTelnetWont = 252;
inline constexpr std::uint8_t kTelnetWill = 251;
inline constexpr std::uint8_t kTelnetSb = 250;
inline constexpr std::uint8_t kTelnetSe = 240;
