#pragma once

#include "device/LineStream.h"
#include "device/NetworkConnection.h"
#include "device/ServerRefusal.h"
#include "device/TelnetComPort.h"

#include <optional>

// A port of a serial device server over Telnet with the COM-PORT-OPTION (`rfc2217://HOST:PORT`,
// over TLS `rfc2217+tls://HOST:PORT`): the server's port is set to the line's baud rate and 8N1
// as a local port is. A server that refuses the option or answers a setting with another value
// is refused: the line would not be the instrument's.
class TelnetStream : public LineStream {
public:
    // What waits for the socket beyond this takes no more data until it has gone.
    static constexpr std::size_t kHeldOutput = 4096;

    explicit TelnetStream(NetworkAddress address, TlsFiles tls = {})
        : connection(std::move(address), std::move(tls)) {}

    void open(std::uint32_t baudRate) override;
    bool opening() const override { return connection.connecting(); }
    void proceed() override { connection.proceed(); }
    void close() override;
    bool isOpen() const override { return connection.isOpen(); }
    int descriptor() const override { return connection.descriptor(); }
    bool setsLine() const override { return true; }
    std::size_t read(std::span<std::uint8_t> destination) override;
    bool holdsInput() const override { return connection.holdsInput(); }
    std::size_t write(std::span<const std::uint8_t> bytes) override;
    bool holdsOutput() const override { return telnet && !telnet->output().empty(); }
    bool hungUp() const override { return connection.hungUp(); }
    std::string refusal() const override;

private:
    void sendHeld();
    // Turns what the client learnt of the server's port into a refusal.
    void learn(const TelnetComPort::Event& event);

    NetworkConnection connection;
    std::optional<TelnetComPort> telnet;
    ServerRefusal firstWords;
    std::string lineRefusal;
    std::string lineText; // "9600 8N1": the line asked for
};
