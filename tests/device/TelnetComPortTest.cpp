/*
 * Tests TelnetComPort, the client end of a Telnet link carrying the COM-PORT option, entirely in
 * memory. Server bytes go into received(), which writes the plain data to the caller's vector and
 * queues any answers. The queued answers are read from output() and removed with drop(). Data the
 * client sends with send() goes into the same queue, escaped. Construction queues the opening
 * requests, so most tests first drop them and then see only the reply to their own input. The
 * tests cover the negotiation, the size limit on queued answers, taking data out of the stream,
 * reading the server's port answers and the events reported by takeEvents().
 */
#include "device/TelnetComPort.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Telnet command bytes at their standard values: IAC starts every command, and two IACs in a row
// stand for one 0xFF data byte.
constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, GA = 249,
                       NOP = 241, SE = 240;
// COMPORT, 44, is the RFC 2217 option for controlling the server's serial port.
constexpr std::uint8_t BINARY = 0, ECHOING = 1, SGA = 3, TTYPE = 24, COMPORT = 44;

// Expected from the constructor: WILL and DO for binary and for suppress-go-ahead, but only WILL
// for COMPORT, because the client offers its end of that option and does not ask for the server's.
const Bytes kOpening = {IAC, WILL, BINARY, IAC, DO,  BINARY, IAC,    WILL,
                        SGA, IAC,  DO,     SGA, IAC, WILL,   COMPORT};
// 9600 baud, 8 data bits, no parity, one stop bit.
const Bytes kLineSettings = {IAC, SB,      COMPORT, 1,  0,       0,  0x25, 0x80, IAC,     SE, IAC,
                             SB,  COMPORT, 2,       8,  IAC,     SE, IAC,  SB,   COMPORT, 3,  1,
                             IAC, SE,      IAC,     SB, COMPORT, 4,  1,    IAC,  SE};

// Copies the queued bytes into a vector so EXPECT_EQ can compare them with the expected bytes.
Bytes outputOf(const TelnetComPort& port) {
    return {port.output().begin(), port.output().end()};
}

// A client past its opening requests.
TelnetComPort openedClient() {
    // The baud rate given here is the one the line settings carry once the server takes COMPORT,
    // as kLineSettings shows for 9600.
    TelnetComPort port(9600);
    // Dropping everything queued means later output holds only what the test's own input caused.
    port.drop(port.output().size());
    return port;
}

TEST(TelnetComPortTest, OpensByAskingForBinaryNoGoAheadAndTheComPortOption) {
    EXPECT_EQ(outputOf(TelnetComPort(9600)), kOpening);
}

// Each case runs on a fresh opened client. Its reply must be exactly the listed bytes, and no
// negotiation byte may leak into the data.
TEST(TelnetComPortTest, AnswersTheServerOncePerChangeAndNeverLoops) {
    struct Case {
        std::string what;
        Bytes fromServer;
        Bytes reply;
    };
    const std::vector<Case> cases = {
        {"the option taken sets the line", {IAC, DO, COMPORT}, kLineSettings},
        {"the line is set once however often it is taken",
         {IAC, DO, COMPORT, IAC, DO, COMPORT, IAC, DONT, COMPORT, IAC, DO, COMPORT},
         [] {
             // Trace of the second case: the first DO sends the settings, the second DO changes
             // nothing, DONT is acknowledged with WONT, and the last DO is a change again and gets
             // WILL, but the settings are not sent a second time.
             Bytes reply = kLineSettings;
             reply.insert(reply.end(), {IAC, WONT, COMPORT, IAC, WILL, COMPORT});
             return reply;
         }()},
        {"agreement to our requests needs no answer",
         {IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, BINARY},
         {}},
        {"a refusal of our request needs no answer",
         {IAC, DONT, COMPORT, IAC, WONT, BINARY, IAC, DONT, SGA},
         {}},
        {"an option turned off after agreement is acknowledged",
         {IAC, WILL, BINARY, IAC, WONT, BINARY, IAC, WILL, BINARY},
         {IAC, DONT, BINARY, IAC, DO, BINARY}},
        {"other options are refused once each, however often asked",
         {IAC, WILL, ECHOING, IAC, DO, TTYPE, IAC, WILL, ECHOING, IAC, DO, TTYPE, IAC, DO, ECHOING},
         {IAC, DONT, ECHOING, IAC, WONT, TTYPE, IAC, WONT, ECHOING}},
        {"the server's end of the option is refused", {IAC, WILL, COMPORT}, {IAC, DONT, COMPORT}},
        {"a request to turn off what is off needs no answer",
         {IAC, WONT, ECHOING, IAC, DONT, TTYPE},
         {}},
    };
    // A new port for each case keeps the option state of one case from reaching the next.
    for (const Case& c : cases) {
        TelnetComPort port = openedClient();
        Bytes data;
        port.received(c.fromServer, data);
        EXPECT_EQ(outputOf(port), c.reply) << c.what;
        EXPECT_TRUE(data.empty()) << c.what;
    }
}

// A server that keeps switching binary on and off and never reads would otherwise pile up one
// answer per command, 20000 in all.
TEST(TelnetComPortTest, HoldsBoundedAnswersForAServerThatNeverReadsThem) {
    TelnetComPort port = openedClient();
    Bytes flood;
    for (int i = 0; i < 10000; ++i)
        flood.insert(flood.end(), {IAC, DO, BINARY, IAC, DONT, BINARY});
    // A data byte after the flood shows the parser still passes data through once answers stop
    // being queued.
    flood.push_back(0x42);
    Bytes data;
    port.received(flood, data);

    // The queue may pass kLongestWaitingAnswers by at most one three-byte command.
    EXPECT_LE(port.output().size(), TelnetComPort::kLongestWaitingAnswers + 3);
    EXPECT_EQ(data, Bytes{0x42});
}

TEST(TelnetComPortTest, TakesTheDataOutOfTheServersStream) {
    struct Case {
        std::string what;
        Bytes fromServer;
        Bytes data;
    };
    // A subnegotiation twice as long as the longest one kept must be skipped whole, while the data
    // bytes before and after it still come through.
    Bytes overlong = {0x01, IAC, SB, COMPORT, 101};
    overlong.insert(overlong.end(), TelnetComPort::kLongestSubnegotiation * 2, 0x00);
    overlong.insert(overlong.end(), {IAC, SE, 0x02});
    const std::vector<Case> cases = {
        {"escaped 0xFF",
         {0x55, IAC, IAC, 0x01, IAC, IAC, IAC, IAC},
         {0x55, 0xFF, 0x01, 0xFF, 0xFF}},
        {"commands between data",
         {0x01, IAC, NOP, 0x02, IAC, GA, 0x03, IAC, DO, ECHOING, 0x04},
         {0x01, 0x02, 0x03, 0x04}},
        {"a subnegotiation between data",
         {0x01, IAC, SB, COMPORT, 106, 0x00, IAC, SE, 0x02},
         {0x01, 0x02}},
        {"0xFF and SE inside a subnegotiation",
         {0x01, IAC, SB, COMPORT, 107, IAC, IAC, SE, IAC, SE, 0x02},
         {0x01, 0x02}},
        {"an overlong subnegotiation", overlong, {0x01, 0x02}},
        {"a subnegotiation cut by a command", {IAC, SB, COMPORT, 101, IAC, NOP, 0x05}, {0x05}},
    };
    // Only the data is checked here. Whatever answers the commands caused stay in output and are
    // not compared.
    for (const Case& c : cases) {
        TelnetComPort port = openedClient();
        Bytes data;
        port.received(c.fromServer, data);
        EXPECT_EQ(data, c.data) << c.what;
    }
}

// The server answers with the client's codes 1 to 4 plus 100, as RFC 2217 sets. The baud rate is
// four bytes, most significant first, so 0, 0, 0xFF, 0 gives 0xFF00, which is 65280.
TEST(TelnetComPortTest, ReadsTheServersAnswersToTheLineSettings) {
    TelnetComPort port = openedClient();
    Bytes data;
    // 65280 baud has a 0xFF byte, escaped.
    port.received(Bytes{IAC, SB,  COMPORT, 101, 0,  0,       IAC, IAC, 0,   IAC,     SE,
                        IAC, SB,  COMPORT, 102, 8,  IAC,     SE,  IAC, SB,  COMPORT, 103,
                        1,   IAC, SE,      IAC, SB, COMPORT, 104, 1,   IAC, SE},
                  data);

    EXPECT_EQ(port.portAnswers().baudRate, 65280U);
    EXPECT_EQ(port.portAnswers().dataSize, 8);
    EXPECT_EQ(port.portAnswers().parity, 1);
    EXPECT_EQ(port.portAnswers().stopSize, 1);
}

// Each answer is malformed in one way: a three-byte baud rate, a two-byte data size, a parity
// answer under TTYPE instead of COMPORT, and a subnegotiation with no code at all. None of them
// may set a field.
TEST(TelnetComPortTest, IgnoresAnswersOfTheWrongSizeOrAnotherOption) {
    TelnetComPort port = openedClient();
    Bytes data;
    port.received(Bytes{IAC, SB,      COMPORT, 101, 0,   0x25, 0x80,    IAC, SE, IAC,
                        SB,  COMPORT, 102,     8,   8,   IAC,  SE,      IAC, SB, TTYPE,
                        103, 1,       IAC,     SE,  IAC, SB,   COMPORT, IAC, SE},
                  data);

    EXPECT_FALSE(port.portAnswers().baudRate);
    EXPECT_FALSE(port.portAnswers().dataSize);
    EXPECT_FALSE(port.portAnswers().parity);
}

// iota fills 0 to 511 into bytes, so the values wrap and 0xFF appears twice, at positions 255 and
// 511.
TEST(TelnetComPortTest, EveryByteCrossesToTheOtherEndWholeInAnyPieces) {
    // Data goes out at once, before the server has answered anything.
    Bytes frame(512);
    std::iota(frame.begin(), frame.end(), 0);
    // A piece of 1000 is longer than the whole wire, so it checks the frame arriving in a single
    // call.
    for (const std::size_t piece : {1U, 2U, 3U, 7U, 1000U}) {
        TelnetComPort client = openedClient();
        client.send(frame);
        const Bytes wire = outputOf(client);
        EXPECT_EQ(wire.size(), frame.size() + 2) << "two 0xFF bytes doubled";

        // A second port stands in for the far end. Its own opening output is never read, and only
        // its data is compared.
        TelnetComPort far(9600);
        Bytes data;
        for (std::size_t at = 0; at < wire.size(); at += piece)
            far.received(std::span(wire).subspan(at, std::min(piece, wire.size() - at)), data);
        EXPECT_EQ(data, frame) << "in pieces of " << piece;
    }
}

// drop removes bytes from the front of the queue. Asking for more than is queued simply empties
// it.
TEST(TelnetComPortTest, DropsWhatWentOut) {
    TelnetComPort port(9600);
    port.drop(3);
    EXPECT_EQ(outputOf(port), Bytes(kOpening.begin() + 3, kOpening.end()));
    port.drop(1000);
    EXPECT_TRUE(port.output().empty());
}

} // namespace

namespace {

using PortEvent = TelnetComPort::Event;

// A client whose COM-PORT-OPTION the server took: its line settings went out.
TelnetComPort clientWithPortTaken() {
    // Feeding DO COMPORT makes the client send its line settings, which are then dropped, so later
    // answers from the server count as replies to settings that were sent.
    TelnetComPort port = openedClient();
    Bytes data;
    port.received(Bytes{IAC, DO, COMPORT}, data);
    port.drop(port.output().size());
    return port;
}

// Each case lists the kinds of event expected. answered is the value the server reported, and it
// is checked only for events other than OptionRefused.
TEST(TelnetComPortTest, ReportsWhatItLearnsOfTheServersPort) {
    struct Case {
        std::string what;
        bool portTaken;
        Bytes fromServer;
        std::vector<PortEvent::Kind> kinds;
        std::uint32_t answered;
    };
    const std::vector<Case> cases = {
        {"the option refused", false, {IAC, DONT, COMPORT}, {PortEvent::Kind::OptionRefused}, 0},
        {"the baud rate confirmed",
         true,
         {IAC, SB, COMPORT, 101, 0, 0, 0x25, 0x80, IAC, SE},
         {PortEvent::Kind::SettingConfirmed},
         9600},
        {"another baud rate",
         true,
         {IAC, SB, COMPORT, 101, 0, 0, 0x4B, 0x00, IAC, SE},
         {PortEvent::Kind::SettingDiffers},
         19200},
        {"seven data bits",
         true,
         {IAC, SB, COMPORT, 102, 7, IAC, SE},
         {PortEvent::Kind::SettingDiffers},
         7},
        // Before the client set anything, an answer is no answer to it.
        {"an answer never asked for",
         false,
         {IAC, SB, COMPORT, 101, 0, 0, 0x4B, 0x00, IAC, SE},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetComPort port = c.portTaken ? clientWithPortTaken() : openedClient();
        Bytes data;
        port.received(c.fromServer, data);
        const std::vector<PortEvent> events = port.takeEvents();
        std::vector<PortEvent::Kind> kinds;
        for (const PortEvent& event : events)
            kinds.push_back(event.kind);
        EXPECT_EQ(kinds, c.kinds);
        // A refusal carries no value, so answered is compared only for setting events.
        if (!events.empty() && events.front().kind != PortEvent::Kind::OptionRefused) {
            EXPECT_EQ(events.front().answered, c.answered);
        }
        // takeEvents hands each event over once. A second call right after must return nothing.
        EXPECT_TRUE(port.takeEvents().empty()) << "each event once";
    }
}

// The data is twice the limit on queued answers, yet the answer to DO ECHOING must still be queued
// behind it.
TEST(TelnetComPortTest, AnswersTheServerDuringALongHeldWrite) {
    TelnetComPort port = openedClient();
    // A whole setup waits for the socket: data does not count against the answers' limit.
    port.send(Bytes(TelnetComPort::kLongestWaitingAnswers * 2, 0x55));
    Bytes data;
    port.received(Bytes{IAC, DO, ECHOING}, data);

    const Bytes output = outputOf(port);
    ASSERT_GE(output.size(), 3U);
    EXPECT_EQ(Bytes(output.end() - 3, output.end()), (Bytes{IAC, WONT, ECHOING}));
    // Once the data went, commands count as before.
    port.drop(TelnetComPort::kLongestWaitingAnswers * 2);
    EXPECT_EQ(outputOf(port), (Bytes{IAC, WONT, ECHOING}));
}

} // namespace
