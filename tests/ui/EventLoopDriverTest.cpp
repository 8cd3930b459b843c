/*
 * Tests that EventLoopDriver alone moves an InstrumentSession through its SessionLine while the
 * test plays the instrument over a pseudo-terminal or a loopback TCP server. Each test changes
 * session or port state, calls driver.wake() so the driver takes up that change, then feeds or
 * reads bytes from the far end. Results are polled with QTest::qWaitFor, which keeps the Qt event
 * loop running so the driver's descriptor notifiers and timers can fire.
 */
#include "ui/EventLoopDriver.h"

#include "device/SessionLine.h"
#include "support/FrameBytes.h"
#include "support/LoopbackServer.h"
#include "support/PseudoTerminal.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

const Bytes kIdentityReply = frameBytes(kIdentityRegister, encodeIdentity({"00004711", 3, 1, 2}));

// The session driven by the event loop alone: the test only plays the instrument.
class EventLoopDriverTest : public ::testing::Test {
protected:
    void SetUp() override { port.open(terminal.slavePath()); }

    // True only if the pending request ends within 2 s and an identity was actually parsed; a
    // timeout also clears pending but leaves identity empty.
    bool identityArrives() {
        return QTest::qWaitFor([this] { return !session.identityPending(); }, 2000) &&
               session.identity().has_value();
    }

    PseudoTerminal terminal;
    SessionLine line;
    InstrumentSession& session = line.session();
    SessionPort& port = line.port();
    // Declared after line, so the line it drives already exists when the driver is built.
    EventLoopDriver driver{line, nullptr};
};

TEST_F(EventLoopDriverTest, AReplyInPiecesIsTakenOnceCompleteAsItsBytesArrive) {
    session.askIdentity(driver.now(), std::chrono::seconds(5));
    driver.wake();
    // Only the first six bytes go out; pending must still hold after 50 ms, so a partial frame is
    // not taken.
    terminal.send(std::span(kIdentityReply).first(6));
    QTest::qWait(50);
    EXPECT_TRUE(session.identityPending());

    terminal.send(std::span(kIdentityReply).subspan(6));
    EXPECT_TRUE(identityArrives());
}

TEST_F(EventLoopDriverTest, FollowsTheSessionToAPortOpenedAgain) {
    port.close();
    // Waking between close and reopen lets the driver see the closed port before the new
    // descriptor appears.
    driver.wake();
    port.open(terminal.slavePath());
    session.askIdentity(driver.now(), std::chrono::seconds(5));
    driver.wake();
    terminal.send(kIdentityReply);
    EXPECT_TRUE(identityArrives());
}

TEST_F(EventLoopDriverTest, FollowsANetworkPortFromConnectingToConnected) {
    LoopbackServer server;
    port.open("tcp://127.0.0.1:" + server.port());
    driver.wake();
    // The TCP connect completes asynchronously, so up to 20 s is allowed for the line to open.
    EXPECT_TRUE(QTest::qWaitFor([this] { return session.lineOpen(); }, 20000))
        << "told of the connection by its descriptor";
    server.accept();

    session.askIdentity(driver.now(), std::chrono::seconds(5));
    driver.wake();
    EXPECT_EQ(server.receive(5), kIdentityRequest);
    server.send(kIdentityReply);
    EXPECT_TRUE(identityArrives());
}

TEST_F(EventLoopDriverTest, WakesTheSessionWhenItsNextCallIsDue) {
    // Nothing is ever sent back, so only the 300 ms deadline firing through the driver's timer can
    // end the wait.
    session.askIdentity(driver.now(), std::chrono::milliseconds(300));
    driver.wake();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !session.identityPending(); }, 2000))
        << "the wait ends by the driver's timer";
    EXPECT_FALSE(session.identity());
}

TEST_F(EventLoopDriverTest, PutsWhatTheSessionSendsOnTheLine) {
    session.askIdentity(driver.now(), std::chrono::seconds(5));
    driver.wake();
    // The exact five request bytes must reach the far end of the terminal.
    EXPECT_EQ(terminal.receive(5), (Bytes{0x55, 0x01, 0x01, 0x10, 0x12}));
}

} // namespace
