/*
 * Watches the data a server sends: it keeps the first two bytes for the Telnet check, and collects
 * printable text while everything stays plain and within kLongest.
 */
#include "device/ServerRefusal.h"

#include "device/TelnetBytes.h"

void ServerRefusal::clear() {
    text.clear();
    plain = true;
    firstLength = 0;
}

void ServerRefusal::arrived(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        if (firstLength < first.size())
            first[firstLength++] = byte;
        if (!plain)
            continue;
        const bool printable = byte >= 0x20 && byte < 0x7F;
        const bool lineEnd = byte == '\r' || byte == '\n';
        // A control byte other than CR or LF, or a printable byte arriving once 80 are already
        // kept, turns plain off for good; line ends are allowed but not stored.
        plain = (printable || lineEnd) && text.size() < kLongest;
        if (plain && printable)
            text += static_cast<char>(byte);
    }
}

std::string ServerRefusal::refusal(bool ended) const {
    if (!ended || !plain || text.empty())
        return {};
    return "the server turned this computer away: another computer or program holds the "
           "instrument's port (the server said: " +
           text + ")";
}

bool ServerRefusal::spokeTelnet() const {
    return firstLength == first.size() && first[0] == kTelnetIac && first[1] >= kTelnetWill &&
           first[1] <= kTelnetDont;
}
