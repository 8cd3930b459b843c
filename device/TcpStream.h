#pragma once

#include "device/LineStream.h"
#include "device/NetworkConnection.h"
#include "device/ServerRefusal.h"

// A port of a serial device server as raw bytes over TCP (`tcp://HOST:PORT`, over TLS
// `tcp+tls://HOST:PORT`): the server's own port settings stand. A server that opens with Telnet
// negotiation is refused: its port is to be named for RFC 2217.
class TcpStream : public LineStream {
public:
    explicit TcpStream(NetworkAddress address, TlsFiles tls = {})
        : connection(std::move(address), std::move(tls)) {}

    void open(std::uint32_t baudRate) override;
    bool opening() const override { return connection.connecting(); }
    void proceed() override { connection.proceed(); }
    void close() override { connection.close(); }
    bool isOpen() const override { return connection.isOpen(); }
    int descriptor() const override { return connection.descriptor(); }
    bool setsLine() const override { return false; }
    std::size_t read(std::span<std::uint8_t> destination) override;
    bool holdsInput() const override { return connection.holdsInput(); }
    std::size_t write(std::span<const std::uint8_t> bytes) override;
    bool hungUp() const override { return connection.hungUp(); }
    std::string refusal() const override;

private:
    NetworkConnection connection;
    ServerRefusal firstWords;
};
