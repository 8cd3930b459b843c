#include "device/NetworkAddress.h"
#include "device/NetworkConnection.h"
#include "device/SessionPort.h"
#include "device/TelnetComPort.h"
#include "sim/RegisterStore.h"
#include "sim/Responder.h"
#include "support/FrameBytes.h"
#include "support/LoopbackServer.h"
#include "support/PortDriving.h"
#include "support/PortRefusal.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = InstrumentSession::Clock;

// The far end's view of the client's data: Telnet's commands taken out for an RFC 2217 port.
class FarEnd {
public:
    // The server is held by reference, so it must outlive the FarEnd; telnet chooses whether bytes
    // pass through the codec.
    FarEnd(LoopbackServer& server, bool telnet)
        : server(server)
        , telnet(telnet) {}

    // Takes one byte at a time until count data bytes have come out, so Telnet commands received
    // in between do not count toward count.
    Bytes receiveData(std::size_t count) {
        Bytes data;
        // Stops as soon as the test has any failure, so a receive that failed does not keep the
        // loop going.
        while (data.size() < count && !::testing::Test::HasFailure()) {
            const Bytes bytes = server.receive(1);
            if (telnet)
                codec.received(bytes, data);
            else
                data.insert(data.end(), bytes.begin(), bytes.end());
        }
        return data;
    }
    void sendData(const Bytes& data) {
        if (!telnet) {
            server.send(data);
            return;
        }
        // Whatever the codec still holds in its output is dropped first, so the bytes sent below
        // are only the encoding of data.
        codec.drop(codec.output().size());
        codec.send(data);
        server.send(Bytes(codec.output().begin(), codec.output().end()));
    }

private:
    LoopbackServer& server;
    bool telnet;
    TelnetComPort codec{9600};
};

// One session and its port serve every case of a test; connect() opens the port again for each.
class NetworkPortTest : public ::testing::Test {
protected:
    // Opens name and waits until it has connected or failed; the reason it failed, else empty.
    std::string connect(const std::string& name) {
        // Reset so that each case counts only the opened events of its own open.
        openedEvents = 0;
        // A failure after the open is read from openFailure(): the events outlive this call.
        std::string failure = portRefusal(
            [&] { port.open(name, {}, {.opened = [this] { ++openedEvents; }, .failed = {}}); });
        // A non-empty failure means open() was refused at once and there is no connect to drive;
        // otherwise the port is driven until it has stopped opening.
        if (failure.empty())
            driveUntil(port, [this] { return !port.opening(); });
        if (port.openFailure())
            failure = port.openFailure()->reason();
        return failure;
    }

    // Declared before port, which takes it in its initializer; members are built in declaration
    // order.
    InstrumentSession session{FrameTrace()};
    SessionPort port{session};
    int openedEvents = 0;
};

// Each case opens, sends one identity request, reads the answer into the session, then has the
// server hang up; the end must read as a hang-up, not as a failure to open.
TEST_F(NetworkPortTest, CarriesTheSessionsFramesBothWaysAndTellsItOfTheServerHangingUp) {
    struct Case {
        std::string scheme;
        std::string host;
        bool ipv6Server;
    };
    // localhost is looked up on the resolver's thread; ::1 may come first and be refused.
    for (const Case& c :
         {Case{"tcp", "127.0.0.1", false}, Case{"tcp", "[::1]", true},
          Case{"rfc2217", "127.0.0.1", false}, Case{"rfc2217", "localhost", false}}) {
        SCOPED_TRACE(c.scheme + "://" + c.host);
        const bool telnet = c.scheme == "rfc2217";
        // The server's port is only known once it is created, so the name is built after it.
        LoopbackServer server(c.ipv6Server);
        const std::string name = c.scheme + "://" + c.host + ":" + server.port();

        ASSERT_EQ(connect(name), "");
        ASSERT_TRUE(session.lineOpen());
        EXPECT_EQ(port.devicePath(), name);
        // The client's connect completes from the listen queue, so accepting only now is enough.
        server.accept();
        int keepAlive = 0;
        socklen_t length = sizeof keepAlive;
        // Reads back from the port's own descriptor that keepalive was switched on for the
        // connection.
        getsockopt(port.descriptor(), SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &length);
        EXPECT_EQ(keepAlive, 1);

        FarEnd far(server, telnet);
        if (telnet)
            server.send(Bytes{0xFF, 0xFD, 44}); // DO COM-PORT-OPTION
        // flush() puts the session's waiting output on the socket before the far end reads it.
        session.askIdentity(Clock::now(), std::chrono::seconds(5));
        port.flush();
        // For rfc2217, negotiation bytes come mixed in with the request; receiveData takes them
        // out, so only the request is compared.
        EXPECT_EQ(far.receiveData(kIdentityRequest.size()), kIdentityRequest);
        EXPECT_EQ(openedEvents, 1);

        // The simulator's store and Responder build the identity answer whose serial text is
        // checked below.
        RegisterStore registers{{"00004711", 3, 1, 2}};
        far.sendData(bytesOf(Responder(registers).answer(kIdentityRequest)->bytes()));
        ASSERT_NO_FATAL_FAILURE(
            driveUntil(port, [this] { return session.identity().has_value(); }));
        EXPECT_EQ(session.identity()->serialText, "00004711");
        if (telnet) {
            // Once the option was taken, the server's port is set to 9600 baud, and so on.
            const Bytes setBaudRate{0xFF, 0xFA, 44, 1, 0, 0, 0x25, 0x80, 0xFF, 0xF0};
            // The 31 bytes are read together; only the first 10 are compared, against the
            // baud-rate setting.
            const Bytes settings = server.receive(31);
            EXPECT_TRUE(
                std::ranges::equal(Bytes(settings.begin(), settings.begin() + 10), setBaudRate));
        }

        // A server gone after a normal exchange leaves openFailure() empty and the session hung
        // up; the port is closed so the next case starts afresh.
        server.hangUp();
        ASSERT_NO_FATAL_FAILURE(driveUntil(port, [this] { return session.hungUp(); }));
        EXPECT_TRUE(port.lineGone());
        EXPECT_FALSE(port.openFailure());
        port.close();
    }
}

// Each of IPv4 and IPv6, with each scheme, gets a port number on which nothing listens any more,
// so the connect is refused; the port must end closed, with no opened event and no descriptor.
TEST_F(NetworkPortTest, AConnectionRefusedEndsLikeAPortThatWouldNotOpen) {
    for (const bool ipv6 : {false, true}) {
        for (const std::string scheme : {"tcp", "rfc2217"}) {
            LoopbackServer server(ipv6);
            server.stopListening();
            const std::string hostAndPort = (ipv6 ? "[::1]:" : "127.0.0.1:") + server.port();
            SCOPED_TRACE(scheme + "://" + hostAndPort);

            EXPECT_EQ(connect(scheme + "://" + hostAndPort),
                      "could not connect to " + hostAndPort + ": connection refused");
            EXPECT_FALSE(port.isOpen());
            EXPECT_TRUE(port.lineGone());
            EXPECT_FALSE(session.lineOpen());
            EXPECT_EQ(openedEvents, 0);
            EXPECT_EQ(port.descriptor(), -1);
        }
    }
}

// A server that writes a line of text and hangs up is taken as turning this client away: the
// failure quotes its words and the line is closed, not hung up. Sending a frame, or nothing,
// before hanging up is an ordinary hang-up with no failure.
TEST_F(NetworkPortTest, AServerTurningThisClientAwayIsABusyPortAndOneGoneAHangUp) {
    struct Case {
        std::string what;
        Bytes lastWords;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"turned away",
         {'P', 'o', 'r', 't', ' ', 'i', 'n', ' ', 'u', 's', 'e', '\r', '\n'},
         ": the server turned this computer away: another computer or program holds the "
         "instrument's port (the server said: Port in use)"},
        {"gone after a frame", kAcknowledgement, ""},
        {"gone without a word", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server;
        const std::string name = "tcp://127.0.0.1:" + server.port();
        std::string failure;
        // failed records the reason; it stays empty unless the port reports a failure after it
        // opened.
        port.open(name, {}, {.opened = {}, .failed = [&](const PortError& e) {
                                 failure = e.reason();
                             }});
        driveUntil(port, [this] { return !port.opening(); });
        server.accept();
        if (!c.lastWords.empty())
            server.send(c.lastWords);
        server.hangUp();
        // Both a refusal and a hang-up end with the line gone; session.hungUp() tells them apart.
        driveUntil(port, [this] { return port.lineGone(); });

        EXPECT_EQ(failure, c.failure.empty() ? "" : name + c.failure);
        EXPECT_EQ(port.openFailure().has_value(), !c.failure.empty());
        EXPECT_EQ(session.hungUp(), c.failure.empty()) << "a refusal closes the line";
    }
}

// A server that refuses RFC 2217, or keeps another speed, makes the port give up with a text
// naming the server and saying how to set it up; each case's text holds %1 where the server's port
// goes, filled in by filledPattern.
TEST_F(NetworkPortTest, AnRfc2217ServerThatDoesNotSetTheLineIsRefusedSayingWhatToDo) {
    struct Case {
        std::string what;
        Bytes fromServer;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"the option refused",
         {0xFF, 0xFE, 44},
         "does not set the serial line (it refused RFC 2217): let the server take RFC 2217, or "
         "set its port to 9600 8N1 and serve it as raw bytes, named tcp://127.0.0.1:%1"},
        {"another speed kept",
         {0xFF, 0xFD, 44, 0xFF, 0xFA, 44, 101, 0, 0, 0x4B, 0x00, 0xFF, 0xF0},
         "keeps its port at 19200 baud where 9600 baud was asked: set the server's port to 9600 "
         "8N1 and name it tcp://127.0.0.1:%1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server;
        const std::string name = "rfc2217://127.0.0.1:" + server.port();
        ASSERT_EQ(connect(name), "");
        server.accept();
        server.send(c.fromServer);
        // The refusal is only found while reading the server's bytes, so the port is driven until
        // the line is gone.
        ASSERT_NO_FATAL_FAILURE(driveUntil(port, [this] { return port.lineGone(); }));

        ASSERT_TRUE(port.openFailure());
        EXPECT_EQ(port.openFailure()->reason(), name +
                                                    ": the server at 127.0.0.1:" + server.port() +
                                                    " " + filledPattern(c.failure, server.port()));
        EXPECT_FALSE(port.isOpen());
    }
}

TEST(NetworkConnectionTest, AServerThatNeverAnswersIsGivenUpWhenTheTimeIsUp) {
    // A server whose queue of connections is full leaves the next one unanswered.
    LoopbackServer server(false, 0);
    // This plain socket takes the place the full queue still has, so the NetworkConnections after
    // it get no answer.
    const int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in queued{};
    queued.sin_family = AF_INET;
    queued.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    queued.sin_port = htons(static_cast<std::uint16_t>(std::stoi(server.port())));
    ASSERT_EQ(::connect(waiting, reinterpret_cast<sockaddr*>(&queued), sizeof queued), 0);

    // Dereferenced directly: the name is well formed, so of() yields an address.
    const NetworkAddress unanswering = *NetworkAddress::of("tcp://127.0.0.1:" + server.port());
    {
        // Nothing wakes the driver while the server has not answered.
        NetworkConnection patient(unanswering);
        patient.open();
        ASSERT_TRUE(patient.connecting());
        pollfd ready{patient.descriptor(), POLLIN, 0};
        EXPECT_EQ(::poll(&ready, 1, 0), 0);
    }
    // Given up once its time is up, and not long after.
    constexpr std::chrono::milliseconds kConnectTime{300};
    // The third argument is the time the connect is given, 300 ms, which the failure text names.
    NetworkConnection connection(unanswering, {}, kConnectTime);
    const auto begin = std::chrono::steady_clock::now();
    const std::string failure = portRefusal([&] {
        connection.open();
        // poll's 20 s only bounds a hang; the descriptor is expected to wake it once the connect
        // time is up, and proceed() then gives up and ends connecting().
        while (connection.connecting()) {
            pollfd ready{connection.descriptor(), POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 20000), 1);
            connection.proceed();
        }
    });

    // The connect must last at least its 300 ms and end well before 3.3 s.
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(took, kConnectTime);
    EXPECT_LT(took, kConnectTime + std::chrono::seconds(3));
    EXPECT_EQ(failure,
              "could not connect to 127.0.0.1:" + server.port() + ": no answer within 300 ms");
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(connection.descriptor(), -1);
    ::close(waiting);
}

// A name is a scheme, an optional +tls, a host (an IPv6 address in brackets, kept without them)
// and a port kept as text; name() gives back the name as written, and a serial device's path is no
// network address.
TEST(NetworkAddressTest, ReadsANetworkPortsName) {
    struct Case {
        std::string name;
        NetworkAddress::Protocol protocol;
        std::string host;
        std::string port;
    };
    for (const Case& c :
         {Case{"rfc2217://bench3:4001", NetworkAddress::Protocol::Rfc2217, "bench3", "4001"},
          Case{"tcp://10.0.0.7:1", NetworkAddress::Protocol::Tcp, "10.0.0.7", "1"},
          Case{"tcp://[::1]:65535", NetworkAddress::Protocol::Tcp, "::1", "65535"},
          Case{"rfc2217+tls://bench3:4001", NetworkAddress::Protocol::Rfc2217, "bench3", "4001"},
          Case{"tcp+tls://[fe80::1]:4002", NetworkAddress::Protocol::Tcp, "fe80::1", "4002"}}) {
        const std::optional<NetworkAddress> address = NetworkAddress::of(c.name);
        ASSERT_TRUE(address) << c.name;
        EXPECT_EQ(address->protocol, c.protocol) << c.name;
        EXPECT_EQ(address->tls, c.name.find("+tls") != std::string::npos) << c.name;
        EXPECT_EQ(address->host, c.host) << c.name;
        EXPECT_EQ(address->port, c.port) << c.name;
        EXPECT_EQ(address->name(), c.name);
    }
    EXPECT_FALSE(NetworkAddress::of("/dev/ttyUSB0"));
    EXPECT_FALSE(NetworkAddress::of("/dev/serial/by-id/usb-FTDI_FT232R:if00-port0"));
}

// Schemes must match exactly: a misspelled, unknown, bare tls or upper-case scheme is refused with
// a text listing every accepted kind.
TEST(NetworkAddressTest, AnUnknownSchemeNamesTheKindsOfPort) {
    InstrumentSession session{FrameTrace()};
    SessionPort port{session};
    for (const std::string name : {"rfc2271://127.0.0.1:4001", "telnet://bench3:4001",
                                   "tls://bench3:4001", "TCP://bench3:4001"}) {
        EXPECT_EQ(portRefusal([&] { port.open(name); }),
                  name + ": unknown kind of port (a port is named by a serial device's path, "
                         "rfc2217://HOST:PORT, tcp://HOST:PORT, rfc2217+tls://HOST:PORT or "
                         "tcp+tls://HOST:PORT)");
        EXPECT_FALSE(port.isOpen()) << name;
    }
}

// A missing host or port, port 0 or above 65535, a port with a letter, an IPv6 address without
// brackets or a bracket not followed by ':' are refused alike; devicePath() still keeps the
// refused name.
TEST(NetworkAddressTest, RefusesANameThatIsNotWhole) {
    InstrumentSession session{FrameTrace()};
    SessionPort port{session};
    for (const std::string name :
         {"tcp://bench3", "tcp://bench3:", "tcp://:4001", "tcp://bench3:0", "tcp://bench3:65536",
          "rfc2217://bench3:40a1", "tcp://::1:4001", "tcp://[::1]4001", "rfc2217://"}) {
        EXPECT_EQ(portRefusal([&] { port.open(name); }),
                  name + ": not a network port (HOST:PORT, an IPv6 address in brackets, a port "
                         "number from 1 to 65535)");
        EXPECT_FALSE(port.isOpen()) << name;
        EXPECT_EQ(port.devicePath(), name);
    }
}

} // namespace
