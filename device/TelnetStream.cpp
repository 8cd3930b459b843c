/*
 * Presents a serial device server's port as a line: a TelnetComPort client sits between the caller
 * and a NetworkConnection. open() builds a fresh client, which queues its negotiation, and opens
 * the connection. read() takes raw bytes off the connection, passes them through the client, and
 * turns its events into a refusal before the data reaches firstWords and the caller. write()
 * escapes data into the client's output and pushes as much as the socket takes. refusal() gives
 * the first of the line, first-words and connection reasons that is set.
 */
#include "device/TelnetStream.h"

#include <algorithm>
#include <vector>

namespace {

// Words for a setting as the server answered it, traced: Parity 3 gives parities[2], "even
// parity"; Parity 7 gives "parity 7"; StopSize 3 gives "1.5 stop bits", 2 gives "2 stop bits".
std::string settingText(TelnetComPort::Setting setting, std::uint32_t value) {
    switch (setting) {
    case TelnetComPort::Setting::BaudRate:
        return std::to_string(value) + " baud";
    case TelnetComPort::Setting::DataSize:
        return std::to_string(value) + " data bits";
    case TelnetComPort::Setting::Parity: {
        static const char* const parities[] = {"no parity", "odd parity", "even parity",
                                               "mark parity", "space parity"};
        return value >= 1 && value <= 5 ? parities[value - 1] : "parity " + std::to_string(value);
    }
    case TelnetComPort::Setting::StopSize:
        return value == 3 ? "1.5 stop bits" : std::to_string(value) + " stop bits";
    }
    return {};
}

} // namespace

// Each open starts from an empty refusal and a new client, so negotiation state and queued
// requests never carry over from an earlier connection.
void TelnetStream::open(std::uint32_t baudRate) {
    lineText = std::to_string(baudRate) + " 8N1";
    firstWords.clear();
    lineRefusal.clear();
    telnet.emplace(baudRate);
    connection.open();
}

// With the client gone, read and write return 0 and holdsOutput is false until the next open.
void TelnetStream::close() {
    connection.close();
    telnet.reset();
}

// The raw buffer is no larger than destination and the data is no longer than raw, so the copy
// below always fits.
std::size_t TelnetStream::read(std::span<std::uint8_t> destination) {
    if (!telnet)
        return 0;
    std::vector<std::uint8_t> raw(destination.size());
    raw.resize(connection.read(raw));
    // The data is never longer than what carried it.
    std::vector<std::uint8_t> data;
    telnet->received(raw, data);
    for (const TelnetComPort::Event& event : telnet->takeEvents())
        learn(event);
    firstWords.arrived(data);
    std::ranges::copy(data, destination.begin());
    return data.size();
}

// Only the first refusal is kept; a confirmed setting leaves everything as it is.
void TelnetStream::learn(const TelnetComPort::Event& event) {
    if (!lineRefusal.empty())
        return;
    const NetworkAddress& server = connection.server();
    const std::string plain = server.nameAs(NetworkAddress::Protocol::Tcp);
    if (event.kind == TelnetComPort::Event::Kind::OptionRefused)
        lineRefusal =
            "the server at " + server.hostAndPort() +
            " does not set the serial line (it refused RFC 2217): let the server take RFC "
            "2217, or set its port to " +
            lineText + " and serve it as raw bytes, named " + plain;
    else if (event.kind == TelnetComPort::Event::Kind::SettingDiffers)
        lineRefusal = "the server at " + server.hostAndPort() + " keeps its port at " +
                      settingText(event.setting, event.answered) + " where " +
                      settingText(event.setting, event.asked) +
                      " was asked: set the server's port to " + lineText + " and name it " + plain;
}

// Returning 0 tells the caller to hand the same bytes again later. The limit is checked before the
// bytes go in, so one call can take the output past kHeldOutput by its escaped length.
std::size_t TelnetStream::write(std::span<const std::uint8_t> bytes) {
    if (!telnet || opening())
        return 0;
    sendHeld();
    if (telnet->output().size() >= kHeldOutput)
        return 0;
    telnet->send(bytes);
    sendHeld();
    return bytes.size();
}

// drop(0) removes nothing, so a socket that took nothing leaves the output as it was.
void TelnetStream::sendHeld() {
    telnet->drop(connection.write(telnet->output()));
}

// A refusal about the line outranks what the server's first words or the connection say.
std::string TelnetStream::refusal() const {
    if (!lineRefusal.empty())
        return lineRefusal;
    if (std::string words = firstWords.refusal(connection.hungUp()); !words.empty())
        return words;
    return connection.refusal();
}
