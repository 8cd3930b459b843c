/*
 * Checks PortConnection, which opens the COM port stored in ProgramSettings on a SessionPort,
 * stores and opens a port the user chooses, falls back to the port remembered before, and opens a
 * lost line again. Each test writes a settings file that maps COM numbers to device paths, calls
 * the connection, and reads the port's state through link(). reportOf turns a thrown PortError or
 * FileError into a Report, the way the window would show it. The fixture builds settings,
 * terminal, session, port and connection in that order, each later member using earlier ones.
 */
#include "ui/PortConnection.h"

#include "config/ProgramSettings.h"
#include "device/InstrumentSession.h"
#include "device/PortError.h"
#include "device/SessionPort.h"
#include "setup/FileError.h"
#include "support/PortDriving.h"
#include "support/PseudoTerminal.h"
#include "support/SerialServerProcess.h"
#include "support/SimulatorProcess.h"
#include "support/TempDataFolder.h"

#include <cstring>
#include <vector>

namespace {

// What a call of the connection threw, as the window shows it.
struct Report {
    enum class Problem { None, PortNotAvailable, SettingsNotWritable };
    Problem problem = Problem::None;
    std::string detail; // the port's system reason, or the file's standard text
};
using Problem = Report::Problem;

// Runs work and maps a PortError to PortNotAvailable with its reason, and a FileError to
// SettingsNotWritable with its what() text. If nothing is thrown the Report is Problem::None with
// an empty detail; any other exception passes through.
template <typename Work> Report reportOf(Work&& work) {
    try {
        work();
    } catch (const PortError& error) {
        return {Problem::PortNotAvailable, error.reason()};
    } catch (const FileError& error) {
        return {Problem::SettingsNotWritable, error.what()};
    }
    return {};
}

// COM 3 is a pseudo-terminal; COM 5 names a device that is missing; the other COM numbers stand
// for files in the temporary folder that do not exist either.
class PortConnectionTest : public TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        // Done before any test writes the settings file at settingsPath.
        settings.establishDataFolder();
    }

    void writeSettings(const std::string& storedPort = {}) {
        // COM 3 and COM 5 are always mapped; a COMMPORT line is added only when storedPort is
        // given, so the default leaves the file with no stored port.
        std::string content =
            "COMMDEVICE3=" + terminal.slavePath() + "\r\nCOMMDEVICE5=" + missingDevice() + "\r\n";
        if (!storedPort.empty())
            content += "COMMPORT=" + storedPort + "\r\n";
        writeFile(settings.settingsPath(), content);
    }
    std::string missingDevice() const { return (root / "no-such-device").string(); }

    // COM 3 open, as the port to fall back to.
    void openComThree() {
        writeSettings("3");
        ASSERT_TRUE(connection.openStoredPort());
        ASSERT_TRUE(link().isOpen());
        // Records COM 3 as the port that a failed choice falls back to.
        connection.rememberCurrentPort();
    }

    // A folder in the settings file's place cannot be opened as a file, even by root.
    void blockSettings() const {
        std::filesystem::remove(settings.settingsPath());
        std::filesystem::create_directory(settings.settingsPath());
    }

    const SessionPort& link() const { return port; }

    ProgramSettings settings;
    PseudoTerminal terminal;
    InstrumentSession session{FrameTrace()};
    SessionPort port{session};
    PortConnection connection{settings, port};
};

TEST_F(PortConnectionTest, NoStoredPortOpensNothing) {
    // No settings file was written, so there is no stored port: nothing is opened and the call
    // returns false.
    EXPECT_FALSE(connection.openStoredPort());
    EXPECT_FALSE(link().isOpen());
}

TEST_F(PortConnectionTest, TheStoredPortIsOpened) {
    writeSettings("3");

    EXPECT_TRUE(connection.openStoredPort());

    EXPECT_TRUE(link().isOpen());
    EXPECT_EQ(connection.currentPort(), 3);
    EXPECT_EQ(link().devicePath(), terminal.slavePath());
}

TEST_F(PortConnectionTest, AStoredPortThatWillNotOpenIsReportedWithTheSystemsReason) {
    writeSettings("5");

    // The thrown reason must name the missing path and contain the system's text for ENOENT.
    const Report report = reportOf([this] { connection.openStoredPort(); });

    EXPECT_FALSE(link().isOpen());
    EXPECT_EQ(report.problem, Problem::PortNotAvailable);
    EXPECT_NE(report.detail.find(missingDevice()), std::string::npos) << report.detail;
    EXPECT_NE(report.detail.find(std::strerror(ENOENT)), std::string::npos);
}

TEST_F(PortConnectionTest, AChosenPortIsStoredAndOpened) {
    writeSettings();

    EXPECT_EQ(reportOf([this] { connection.applyChoice(3); }).problem, Problem::None);

    EXPECT_TRUE(link().isOpen());
    EXPECT_EQ(link().devicePath(), terminal.slavePath());
    EXPECT_EQ(settings.readCommPort(), 3);
}

TEST_F(PortConnectionTest, AChosenPortThatWillNotOpenIsStoredAndTheLinkFallsBackToThePortBefore) {
    openComThree();

    // The choice is stored before the open fails, so COM 5 stays in the settings while the link
    // goes back to COM 3.
    EXPECT_EQ(reportOf([this] { connection.applyChoice(5); }).problem, Problem::PortNotAvailable);

    EXPECT_EQ(settings.readCommPort(), 5);
    EXPECT_TRUE(link().isOpen());
    EXPECT_EQ(connection.currentPort(), 3);
    EXPECT_EQ(link().devicePath(), terminal.slavePath());
}

TEST_F(PortConnectionTest, WithoutAPortBeforeAChosenPortThatWillNotOpenLeavesTheLinkClosed) {
    writeSettings();
    connection.rememberCurrentPort();

    // With no port remembered, the failed choice leaves the link closed, yet currentPort reports
    // the chosen 5.
    EXPECT_EQ(reportOf([this] { connection.applyChoice(5); }).problem, Problem::PortNotAvailable);

    EXPECT_FALSE(link().isOpen());
    EXPECT_EQ(connection.currentPort(), 5);
}

TEST_F(PortConnectionTest, ASettingsFileThatCannotStoreTheChoiceLeavesTheLinkOnThePortItHad) {
    struct Case {
        const char* what;
        bool portReleased; // the port dialog let go of it for a search
        bool comZero;      // the port stored as 0, which stands for COM 1
    };
    // The third case stores COMMPORT=0 and maps the terminal under COMMDEVICE1, so the current
    // port reads 0. Closing the port first covers a port dialog that let go of it for a search.
    for (const Case c :
         {Case{"the port still held", false, false}, Case{"after a search", true, false},
          Case{"after a search, COM 0 stored", true, true}}) {
        SCOPED_TRACE(c.what);
        if (c.comZero) {
            writeFile(settings.settingsPath(),
                      "COMMDEVICE1=" + terminal.slavePath() + "\r\nCOMMPORT=0\r\n");
            ASSERT_TRUE(connection.openStoredPort());
            ASSERT_TRUE(link().isOpen());
            connection.rememberCurrentPort();
        } else {
            openComThree();
        }
        blockSettings();
        if (c.portReleased)
            port.close();

        const Report report = reportOf([this] {
            // COM 5 is passed together with the missing device's path, and writing the choice
            // fails on the folder that blocks the settings file.
            connection.applyChoice(5, {{5, missingDevice()}});
        });

        EXPECT_EQ(report.problem, Problem::SettingsNotWritable);
        EXPECT_NE(report.detail.find(settings.settingsPath()), std::string::npos) << report.detail;
        // Even when the port was closed before the call, the link must end open on the terminal
        // again.
        EXPECT_TRUE(link().isOpen());
        EXPECT_EQ(link().devicePath(), terminal.slavePath());
        EXPECT_EQ(connection.currentPort(), c.comZero ? 0 : 3);
        // Removing the blocking folder lets the next case write its settings file.
        std::filesystem::remove(settings.settingsPath());
    }
}

TEST_F(PortConnectionTest, APortThatHungUpOrWouldNotOpenIsOpenedAgainWithoutAWord) {
    writeSettings("3");
    ASSERT_TRUE(connection.openStoredPort());
    // Marks the session's line as hung up, so the link reports its line as gone.
    session.lineHungUp();
    ASSERT_TRUE(link().lineGone());

    connection.reopenIfLost();
    EXPECT_FALSE(link().lineGone()) << "the same device, opened again";

    // The stored port missing at start-up is tried again as well, silently.
    writeSettings("5");
    EXPECT_EQ(reportOf([this] { connection.openStoredPort(); }).problem, Problem::PortNotAvailable);
    // COM 5 is tried again without throwing; the link stays gone and keeps the missing device's
    // path.
    EXPECT_NO_THROW(connection.reopenIfLost());
    EXPECT_TRUE(link().lineGone());
    EXPECT_EQ(link().devicePath(), missingDevice());
}

TEST_F(PortConnectionTest, AServerThatWentAwayIsConnectedAgainOnceItIsBack) {
    SimulatorProcess instrument({});
    const TestCertificates certificates(root / "certificates");
    SerialServerProcess server(root, instrument.terminalPath(), instrument.terminalPath(),
                               &certificates);
    // Stored COM 4 is tried in turn with each of the server's four names: RFC 2217 and TCP, each
    // plain and with TLS, along with the bench certificate settings.
    for (const std::string& name : {server.rfc2217Name(), server.tcpName(),
                                    server.rfc2217TlsName(), server.tcpTlsName()}) {
        SCOPED_TRACE(name);
        writeFile(settings.settingsPath(),
                  "COMMPORT=4\r\nCOMMDEVICE4=" + name + "\r\n" +
                      TestCertificates::settingsLines(certificates.bench()));
        ASSERT_TRUE(connection.openStoredPort());
        // A network port finishes opening only as it is driven, so the port is driven until
        // opening ends before the line is checked.
        ASSERT_NO_FATAL_FAILURE(driveUntil(port, [this] { return !port.opening(); }));
        ASSERT_TRUE(session.lineOpen());

        server.stop();
        ASSERT_NO_FATAL_FAILURE(driveUntil(port, [this] { return port.lineGone(); }));
        // Tried again while the server is away, without a word, for as long as it is away.
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_NO_THROW(connection.reopenIfLost());
            ASSERT_NO_FATAL_FAILURE(driveUntil(port, [this] { return !port.opening(); }));
            EXPECT_TRUE(port.lineGone());
        }

        server.start();
        // Once the server is back, a single reopen must bring the line up again under the same
        // name.
        connection.reopenIfLost();
        ASSERT_NO_FATAL_FAILURE(driveUntil(port, [this] { return !port.opening(); }));
        EXPECT_TRUE(session.lineOpen());
        EXPECT_FALSE(port.lineGone());
        EXPECT_EQ(port.devicePath(), name);
        // Closed so that the next name starts from a closed link.
        port.close();
    }
}

} // namespace
