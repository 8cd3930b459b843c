/*
 * Tests InstrumentFinder's search over several device paths. It sends the identity request on each
 * port it can open, takes the port that answers with an identity, and notes in passedOver each
 * port it could not use. Tests drive the finder's lines with pollUntil until finished() through
 * runToTheEnd. Pseudo terminals act as silent, echoing or held ports, a simulator process is the
 * instrument, and a loopback server that no longer listens is an unreachable network port. After
 * the finder is destroyed, ports must open again.
 */
#include "device/InstrumentFinder.h"

#include "device/SerialPort.h"
#include "setup/PollLoop.h"
#include "support/FrameBytes.h"
#include "support/LoopbackServer.h"
#include "support/PortRefusal.h"
#include "support/PseudoTerminal.h"
#include "support/SimulatorProcess.h"

#include <gtest/gtest.h>

namespace {

using Clock = InstrumentFinder::Clock;

// Drives the search's lines until it ends; the time it took.
Clock::duration runToTheEnd(InstrumentFinder& finder, Clock::time_point begin) {
    const std::vector<SessionLine*> found = finder.lines();
    // pollUntil takes Pollable pointers, so the SessionLine pointers are copied into that type.
    const std::vector<Pollable*> lines(found.begin(), found.end());
    pollUntil(lines, [&finder] { return finder.finished(); });
    return Clock::now() - begin;
}

bool opensAgain(const std::string& path) {
    SerialPort port;
    // True when portRefusal reports no refusal, i.e. nothing still holds the port.
    return portRefusal([&] { port.open(path, LineSettings::kInstrumentBaudRate); }).empty();
}

TEST(InstrumentFinder, FindsTheInstrumentBesideASilentPortAndLeavesAHeldPortAlone) {
    SimulatorProcess instrument({"--serial", "00012345", "--module", "3"});
    ASSERT_FALSE(instrument.terminalPath().empty());
    PseudoTerminal silent;
    PseudoTerminal held;
    SerialPort otherProgram;
    // Opening the held port first makes it busy, so the finder must list it in passedOver rather
    // than use it.
    otherProgram.open(held.slavePath(), LineSettings::kInstrumentBaudRate);

    auto finder = std::make_unique<InstrumentFinder>(
        std::vector{held.slavePath(), silent.slavePath(), instrument.terminalPath()}, Clock::now());
    runToTheEnd(*finder, Clock::now());

    ASSERT_TRUE(finder->found().has_value());
    EXPECT_EQ(finder->found()->devicePath, instrument.terminalPath());
    EXPECT_EQ(finder->found()->identity.serialText, "00012345");
    EXPECT_EQ(finder->found()->identity.moduleType, 3);
    ASSERT_EQ(finder->passedOver().size(), 1U);
    EXPECT_NE(finder->passedOver()[0].find(held.slavePath()), std::string::npos);
    // Destroying the finder first lets the checks below see whether it released the ports.
    finder.reset();
    // The silent port was asked the poll's question and nothing else.
    const std::vector<std::uint8_t> asked = silent.receive(64);
    ASSERT_FALSE(asked.empty());
    // The silent port's input is cut into request-sized pieces, each of which must be the identity
    // request, so a retry is allowed but nothing else.
    for (std::size_t at = 0; at < asked.size(); at += kIdentityRequest.size())
        EXPECT_EQ(std::vector(asked.begin() + static_cast<long>(at),
                              asked.begin() + static_cast<long>(at + kIdentityRequest.size())),
                  kIdentityRequest);
    // The held port must have been sent nothing.
    EXPECT_TRUE(held.receive(1).empty());
    EXPECT_TRUE(opensAgain(silent.slavePath()));
    EXPECT_TRUE(opensAgain(instrument.terminalPath()));
}

TEST(InstrumentFinder, WithOnlySilentPortsItEndsWithinItsTimeWithNone) {
    PseudoTerminal first;
    PseudoTerminal second;
    const auto begin = Clock::now();
    auto finder = std::make_unique<InstrumentFinder>(
        std::vector{first.slavePath(), second.slavePath()}, begin);

    const auto took = runToTheEnd(*finder, begin);

    EXPECT_FALSE(finder->found().has_value());
    finder.reset();
    // A search that finds nothing ends no sooner than kAnswerTime and less than 2 s after it.
    EXPECT_GE(took, InstrumentFinder::kAnswerTime);
    EXPECT_LT(took, InstrumentFinder::kAnswerTime + std::chrono::seconds(2));
    EXPECT_TRUE(opensAgain(first.slavePath()));
    EXPECT_TRUE(opensAgain(second.slavePath()));
}

TEST(InstrumentFinder, AFrameThatIsNoIdentityIsNotTakenForTheInstrument) {
    PseudoTerminal echoing;
    const auto begin = Clock::now();
    InstrumentFinder finder({echoing.slavePath()}, begin);
    ASSERT_EQ(echoing.receive(5), kIdentityRequest);
    echoing.send({0x55, 0x01, 0x00, 0x00, 0x01}); // an acknowledgement, not an identity

    runToTheEnd(finder, begin);

    // The answer is a valid frame but not an identity, so no instrument is found.
    EXPECT_FALSE(finder.found().has_value());
}

TEST(InstrumentFinder, PassesOverANetworkPortThatCouldNotConnect) {
    SimulatorProcess instrument({"--serial", "00012345"});
    ASSERT_FALSE(instrument.terminalPath().empty());
    LoopbackServer away;
    // The port number stays known while nothing accepts on it, so connecting is refused.
    away.stopListening();
    const std::string name = "tcp://127.0.0.1:" + away.port();

    const auto begin = Clock::now();
    InstrumentFinder finder({name, instrument.terminalPath()}, begin);
    runToTheEnd(finder, begin);

    ASSERT_TRUE(finder.found().has_value());
    EXPECT_EQ(finder.found()->devicePath, instrument.terminalPath());
    EXPECT_EQ(finder.passedOver(), std::vector<std::string>{"could not connect to 127.0.0.1:" +
                                                            away.port() + ": connection refused"});
}

TEST(InstrumentFinder, NoPortsToAskEndsAtOnce) {
    // A path that cannot be opened leaves nothing to ask: the finder is finished on construction,
    // and the onEnded callback still runs when registered afterwards.
    InstrumentFinder finder({"/nonexistent/ttyUSB9"}, Clock::now());
    bool told = false;
    finder.onEnded([&told] { told = true; });
    EXPECT_TRUE(finder.finished());
    EXPECT_TRUE(told);
    EXPECT_FALSE(finder.found().has_value());
    EXPECT_EQ(finder.passedOver().size(), 1U);
}

} // namespace
