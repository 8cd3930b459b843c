#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// What the first bytes of a connection tell of the server. One that serves one client at a time
// turns a second one away with a line of text and ends the connection ("Port already in use"):
// they are kept, bounded, to tell that apart from a server that went away, as an instrument
// never answers in plain text. And a server that opens with Telnet negotiation speaks Telnet,
// which an instrument never sends either.
class ServerRefusal {
public:
    // The longest refusal taken.
    static constexpr std::size_t kLongest = 80;

    void clear();
    // Bytes of data the server sent, in order.
    void arrived(std::span<const std::uint8_t> bytes);
    // Once the connection ended: that the server turned this client away, with its line, when
    // all it sent was one line of text; else empty.
    std::string refusal(bool ended) const;
    // The server's first bytes were a Telnet option's negotiation.
    bool spokeTelnet() const;

private:
    std::string text;
    bool plain = true;
    std::array<std::uint8_t, 2> first{};
    std::size_t firstLength = 0;
};
