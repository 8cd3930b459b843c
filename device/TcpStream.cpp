/*
 * Passes bytes straight through a NetworkConnection while a ServerRefusal watches what arrives.
 * refusal() puts a Telnet opening first, then a text refusal once the server has hung up, then the
 * connection's own TLS refusal.
 */
#include "device/TcpStream.h"

void TcpStream::open(std::uint32_t) {
    firstWords.clear();
    connection.open();
}

std::size_t TcpStream::read(std::span<std::uint8_t> destination) {
    const std::size_t count = connection.read(destination);
    firstWords.arrived(destination.first(count));
    return count;
}

std::size_t TcpStream::write(std::span<const std::uint8_t> bytes) {
    return connection.write(bytes);
}

std::string TcpStream::refusal() const {
    if (firstWords.spokeTelnet())
        return "this port speaks Telnet: name it " +
               connection.server().nameAs(NetworkAddress::Protocol::Rfc2217);
    if (std::string words = firstWords.refusal(connection.hungUp()); !words.empty())
        return words;
    return connection.refusal();
}
