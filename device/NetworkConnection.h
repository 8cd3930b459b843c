#pragma once

#include "setup/HostLookup.h"
#include "device/NetworkAddress.h"
#include "device/TlsChannel.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// A TCP connection to a serial device server, made without waiting: the host's name is looked up
// and the connection made while the driver waits on descriptor(), which also wakes it once the
// time for connecting is up. Keep-alive finds a server that is gone without closing. A port named
// for TLS has its handshake within the same time, and reads and writes through it.
class NetworkConnection {
public:
    // How long the lookup and the connection may take together, unless told otherwise.
    static constexpr std::chrono::seconds kConnectTime{5};

    explicit NetworkConnection(NetworkAddress address, TlsFiles tlsFiles = {},
                               std::chrono::milliseconds connectTime = kConnectTime)
        : address(std::move(address))
        , tlsFiles(std::move(tlsFiles))
        , connectTime(connectTime) {}
    ~NetworkConnection();
    NetworkConnection(const NetworkConnection&) = delete;
    NetworkConnection& operator=(const NetworkConnection&) = delete;

    // Begins to connect; throws PortError when it cannot even begin (for TLS, files that will
    // not do).
    void open();
    bool connecting() const { return opening.has_value(); }
    // Goes on connecting as far as it goes without waiting; throws PortError ("could not connect
    // to bench3:4001: connection refused") when it failed or the time is up, closed then.
    void proceed();
    void close();
    bool isOpen() const { return socket >= 0 || opening.has_value(); }
    // While connecting, one that wakes for the lookup, the connection and the time running out.
    int descriptor() const;

    std::size_t read(std::span<std::uint8_t> destination);
    std::size_t write(std::span<const std::uint8_t> bytes);
    // The server ended the connection, or the network lost it.
    bool hungUp() const { return ended || (channel && channel->ended()); }
    // Bytes taken off the socket wait to be read: read again before waiting on descriptor().
    bool holdsInput() const { return channel && !opening && channel->holdsInput(); }
    // Why a TLS server ended the connection before it sent anything, when that was about this
    // computer's certificate; empty otherwise.
    std::string refusal() const { return channel ? channel->refusal() : std::string(); }

    const NetworkAddress& server() const { return address; }

private:
    struct Opening {
        Opening(const NetworkAddress& address, std::chrono::milliseconds connectTime);
        ~Opening();
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;

        HostLookup lookup;
        int waiter = -1; // epoll: the lookup, the socket being connected, the timer
        int timer = -1;
        std::vector<HostLookup::Address> addresses;
        std::size_t next = 0; // the address to try next
        std::string lastFailure;
        bool securing = false; // connected; the TLS handshake goes on
    };

    // Tries the addresses left in turn until one connects or is under way.
    void connectNext();
    // The socket is connected: open, or on to the handshake.
    void connected();
    // Carries the handshake on, waiting for what it waits for.
    void secure();
    // Takes detail by value: it may live in what closing ends.
    [[noreturn]] void fail(std::string detail);

    NetworkAddress address;
    TlsFiles tlsFiles;
    std::chrono::milliseconds connectTime;
    std::optional<TlsChannel> channel;
    std::optional<Opening> opening;
    int socket = -1;
    bool ended = false;
};
