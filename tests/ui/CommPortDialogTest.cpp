/*
 * Drives the COM port dialog through its child widgets, found by object name, and checks which
 * port it hands back, which devices it records as changed and what its labels and list show. Each
 * dialog gets a brace list of services: a function naming the device of a COM number, a function
 * listing this computer's ports, a group of functions for a line the program already holds (empty
 * when there is none), and, in some tests, a stored-device lookup and TLS files. runDialog opens
 * it modally and lets a ModalRecorder answer the window titled "Comm Port Setting". The instrument
 * search is started by its button and counts as over when that button is enabled again.
 * Instruments are simulator processes on pseudo-terminals, silent lines are bare pseudo-terminals,
 * and network ports come from a serial server using TestCertificates.
 */
#include "ui/CommPortDialog.h"

#include "support/Closings.h"
#include "support/ModalRecorder.h"
#include "support/PseudoTerminal.h"
#include "support/SerialServerProcess.h"
#include "support/SimulatorProcess.h"
#include "support/TempFolder.h"
#include "ui/EventLoopDriver.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Gives each COM number its own device name, so tooltips and labels can be matched per port; COM 5
// becomes /dev/zentiq5.
std::string fakeDevice(int comNumber) {
    return "/dev/zentiq" + std::to_string(comNumber);
}

// No ports on this computer, so the list does not depend on the machine the tests run on.
std::vector<DiscoveredPort> noPorts() {
    return {};
}

// A USB adapter with a stable by-id path, manufacturer and product; the tests expect it shown as
// "FT232R USB UART (FTDI), /dev/ttyUSB0" and stored by its stable path.
DiscoveredPort ftdiAdapter() {
    DiscoveredPort port;
    port.name = "ttyUSB0";
    port.devicePath = "/dev/ttyUSB0";
    port.stablePath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    port.manufacturer = "FTDI";
    port.product = "FT232R USB UART";
    port.vendorId = "0403";
    return port;
}

// A port with only a name and device path: it is shown, and stored, by its device path alone.
DiscoveredPort uart() {
    DiscoveredPort port;
    port.name = "ttyS0";
    port.devicePath = "/dev/ttyS0";
    return port;
}

// chosen is read from the dialog after it closes; checkedAtStart joins the texts of every radio
// checked when the dialog first showed, so two checked radios would not match any single text.
struct PortRun {
    std::uint8_t chosen = 0;
    QString checkedAtStart;
};

// Opens the dialog modally on currentPort, lets act close it, and reports what was applied.
PortRun runDialog(std::uint8_t currentPort, const std::function<void(QWidget&)>& act) {
    PortRun run;
    CommPortDialog dialog(nullptr, currentPort, {fakeDevice, noPorts, {}});
    ModalRecorder modals;
    // The radios are read before act runs, so checkedAtStart holds the state the dialog opened
    // with and not what act changes.
    modals.answer("Comm Port Setting", [&run, &act](QWidget& window) {
        for (auto* radio : window.findChildren<QRadioButton*>())
            if (radio->isChecked())
                run.checkedAtStart += radio->text();
        act(window);
    });
    dialog.exec();
    // Read after exec returns, so it reflects whatever the closing did.
    run.chosen = dialog.chosenPort();
    return run;
}

// Radios are named commPort1 to commPort16.
QRadioButton& radioOfPort(QWidget& window, int port) {
    auto* radio = window.findChild<QRadioButton*>(QString("commPort%1").arg(port));
    EXPECT_NE(radio, nullptr);
    return *radio;
}

// Return goes to the dialog's default button, which closes it with the port checked at start.
void pressOk(QWidget& window) {
    QTest::keyClick(&window, Qt::Key_Return);
}

// Ports 2 to 16 check their own radio; 0, 1, 17, 20 and 255 all check COMM 1. Texts carry the
// mnemonic ampersand for ports 1 to 10 only, which is why 16 reads "COMM 16".
TEST(CommPortDialog, ChecksTheCurrentPortAndStandsForComOneOutsideTwoToSixteen) {
    const std::vector<std::pair<int, QString>> cases{
        {7, "COMM &7"}, {16, "COMM 16"}, {2, "COMM &2"},  {1, "COMM &1"},
        {0, "COMM &1"}, {17, "COMM &1"}, {20, "COMM &1"}, {255, "COMM &1"},
    };
    for (const auto& [current, checkedText] : cases) {
        const PortRun run = runDialog(static_cast<std::uint8_t>(current), pressOk);
        EXPECT_EQ(run.checkedAtStart, checkedText) << "current port " << current;
        // Any case whose checked text is COMM 1 expects port 1 back; for example current 255
        // checks "COMM &1" and gives 1, while current 16 gives 16.
        const auto expected = static_cast<std::uint8_t>(checkedText == "COMM &1" ? 1 : current);
        EXPECT_EQ(run.chosen, expected) << "current port " << current;
    }
}

TEST(CommPortDialog, EveryWayOfClosingHandsBackTheClickedPort) {
    // Every way of closing, including the buttonless ones from Closings, must hand back the radio
    // clicked, 11, and not the starting port 3.
    std::vector<Closing> closings = closingsWithoutButtons();
    closings.push_back(pressButton("okButton"));
    for (const auto& [name, close] : closings) {
        // Port 11's control does not follow from those of ports 1 to 10.
        const PortRun run = runDialog(3, [&close](QWidget& window) {
            // A mouse click runs the radio's signals as a user's click does.
            QTest::mouseClick(&radioOfPort(window, 11), Qt::LeftButton);
            close(window);
        });
        EXPECT_EQ(run.chosen, 11) << name;
    }
}

// Ports 1 to 9 underline their digit and port 10 its 0; ports 11 to 16 have no mnemonic. Each
// tooltip is the namer's device for that port.
TEST(CommPortDialog, LaysOutSixteenPortsWithTheirMnemonicsAndDevices) {
    CommPortDialog dialog(nullptr, 1, {fakeDevice, noPorts, {}});
    EXPECT_EQ(dialog.windowTitle(), "Comm Port Setting");
    const std::vector<std::pair<int, QString>> texts{
        {1, "COMM &1"}, {9, "COMM &9"}, {10, "COMM 1&0"}, {11, "COMM 11"}, {16, "COMM 16"}};
    for (const auto& [port, text] : texts)
        EXPECT_EQ(radioOfPort(dialog, port).text(), text);
    for (int port = 1; port <= 16; ++port)
        EXPECT_EQ(radioOfPort(dialog, port).toolTip().toStdString(), fakeDevice(port));
    // Two columns of eight: port 9 heads the second column beside port 1.
    dialog.show();
    // Widget positions are set only after show lays the dialog out.
    EXPECT_EQ(radioOfPort(dialog, 9).y(), radioOfPort(dialog, 1).y());
    EXPECT_GT(radioOfPort(dialog, 9).x(), radioOfPort(dialog, 8).x());
    // Exactly sixteen radios, so no other radio button exists in the dialog.
    EXPECT_EQ(dialog.findChildren<QRadioButton*>().size(), 16);
}

// With one adapter listed, the list's table interface reports exactly one row.
TEST(CommPortDialog, AScreenReaderHearsThePortListByNameWithItsPorts) {
    CommPortDialog dialog(nullptr, 1, {fakeDevice, [] { return std::vector{ftdiAdapter()}; }, {}});
    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(dialog.findChild<QListWidget*>("discoveredPorts"));
    ASSERT_NE(list, nullptr);

    EXPECT_EQ(list->text(QAccessible::Name), "Serial ports on this computer");
    ASSERT_NE(list->tableInterface(), nullptr);
    EXPECT_EQ(list->tableInterface()->rowCount(), 1);
    // The field beside "Other device:" is named so, not after the group around it.
    QAccessibleInterface* typed =
        QAccessible::queryAccessibleInterface(dialog.findChild<QLineEdit*>("devicePathEdit"));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->text(QAccessible::Name), "Other device");
}

// Two COM numbers standing for one device are warned of where the checked one is shown.
TEST(CommPortDialog, WarnsWhenAnotherComNumberStandsForTheCheckedDevice) {
    // The namer gives COM 3 and COM 9 the same device; every other number gets its own.
    CommPortDialog dialog(nullptr, 3,
                          {[](int comNumber) {
                               return comNumber == 3 || comNumber == 9 ? std::string("/dev/ttyUSB0")
                                                                       : fakeDevice(comNumber);
                           },
                           noPorts,
                           {}});
    auto* shown = dialog.findChild<QLabel*>("checkedDevice");
    EXPECT_EQ(shown->text(), "COMM 3 stands for /dev/ttyUSB0\n"
                             "Warning: COMM 9 stands for this device too.");

    // click emits the radio's signals, which update the label; COM 2's device is unique, so the
    // warning goes.
    dialog.findChild<QRadioButton*>("commPort2")->click();
    EXPECT_EQ(shown->text(), "COMM 2 stands for /dev/zentiq2");
}

// The texts of the list's rows, top to bottom.
QStringList listedPorts(QWidget& dialog) {
    QStringList texts;
    auto* list = dialog.findChild<QListWidget*>("discoveredPorts");
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// The adapter's path /dev/ttyUSB0 is also stored for COM 2, yet it is listed once, by the
// adapter's label. COM 3 and COM 7 share the unlisted pseudo-terminal, listed once and plainly
// since it exists. A missing path is marked "(not present)" and a network name "(network)".
TEST(CommPortDialog, ListsEveryDeviceZensetNamesAsThePortsCommandDoes) {
    PseudoTerminal unlisted; // a pseudo-terminal the kernel's list leaves out
    const std::map<int, std::string> stored = {{2, "/dev/ttyUSB0"},
                                               {3, unlisted.slavePath()},
                                               {4, "/dev/zentiq-bench7"},
                                               {6, "tcp+tls://bench3:4002"},
                                               {7, unlisted.slavePath()}};
    // Returns nothing for numbers not stored, so only these five numbers feed the list; the namer
    // falls back to fakeDevice, and those fallback names, such as /dev/zentiq5, are not listed.
    const auto storedDevice = [&stored](int comNumber) -> std::optional<std::string> {
        const auto found = stored.find(comNumber);
        return found != stored.end() ? std::optional(found->second) : std::nullopt;
    };
    CommPortDialog dialog(
        nullptr, 1,
        {[&](int comNumber) { return storedDevice(comNumber).value_or(fakeDevice(comNumber)); },
         [] { return std::vector{ftdiAdapter()}; },
         {},
         storedDevice});

    EXPECT_EQ(listedPorts(dialog),
              (QStringList{QString::fromStdString(portLabel(ftdiAdapter())),
                           QString::fromStdString(unlisted.slavePath()),
                           "/dev/zentiq-bench7 (not present)", "tcp+tls://bench3:4002 (network)"}));
}

TEST(CommPortDialog, ListsThePortsOfThisComputerAndFollowsThemWhileOpen) {
    std::vector<DiscoveredPort> present{uart()};
    // present is captured by reference, so the dialog sees each change at its next refresh.
    CommPortDialog dialog(nullptr, 1, {fakeDevice, [&present] { return present; }, {}});
    EXPECT_EQ(listedPorts(dialog), QStringList{"/dev/ttyS0"});

    // An adapter plugged in shows without any action of the user's.
    present = {ftdiAdapter(), uart()};
    // Up to two refresh periods plus 500 ms: the change may fall just after one refresh began.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listedPorts(dialog).size() == 2; },
                                2 * CommPortDialog::kRefreshMs + 500));
    EXPECT_EQ(listedPorts(dialog),
              QStringList({"FT232R USB UART (FTDI), /dev/ttyUSB0", "/dev/ttyS0"}));

    present.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listedPorts(dialog).size() == 1; },
                                2 * CommPortDialog::kRefreshMs + 500));
    // With no ports the list keeps one row holding this text, so the wait is for one row, not
    // zero.
    EXPECT_EQ(listedPorts(dialog), QStringList{"No serial ports were found."});
}

// Picking a listed port gives the checked COM number the port's stable path; the label adds the
// port's label, and the radio's tooltip follows.
TEST(CommPortDialog, APickedPortGivesTheCheckedComNumberItsStablePath) {
    CommPortDialog dialog(nullptr, 3,
                          {fakeDevice,
                           [] {
                               return std::vector<DiscoveredPort>{ftdiAdapter(), uart()};
                           },
                           {}});
    auto* shown = dialog.findChild<QLabel*>("checkedDevice");
    EXPECT_EQ(shown->text(), "COMM 3 stands for /dev/zentiq3");

    auto* list = dialog.findChild<QListWidget*>("discoveredPorts");
    // Emitting itemClicked stands for a click on the first row without needing its position on
    // screen.
    emit list->itemClicked(list->item(0));

    const std::string byId = ftdiAdapter().stablePath;
    // Only COM 3 changed, so it is the only entry.
    EXPECT_EQ(dialog.changedDevices(), (std::map<int, std::string>{{3, byId}}));
    EXPECT_EQ(shown->text().toStdString(),
              "COMM 3 stands for " + byId + " (FT232R USB UART (FTDI), /dev/ttyUSB0)");
    EXPECT_EQ(radioOfPort(dialog, 3).toolTip().toStdString(), byId);

    // Another COMM n keeps its device; a port without a stable path is kept by its device path.
    radioOfPort(dialog, 5).click();
    EXPECT_EQ(shown->text(), "COMM 5 stands for /dev/zentiq5");
    // Activating a row assigns it too; the UART has no stable path, so its device path is stored,
    // and COM 3's earlier entry remains.
    emit list->itemActivated(list->item(1));
    EXPECT_EQ(dialog.changedDevices(), (std::map<int, std::string>{{3, byId}, {5, "/dev/ttyS0"}}));
    EXPECT_EQ(dialog.chosenPort(), 5);
}

// The typed text is trimmed before it is stored; an empty field leaves the changed devices as they
// were.
TEST(CommPortDialog, ATypedPathGivesTheCheckedComNumberThatDevice) {
    CommPortDialog dialog(nullptr, 2, {fakeDevice, noPorts, {}});
    dialog.findChild<QLineEdit*>("devicePathEdit")->setText("  /dev/ttyACM7 ");
    dialog.findChild<QPushButton*>("useDeviceButton")->click();
    EXPECT_EQ(dialog.changedDevices(), (std::map<int, std::string>{{2, "/dev/ttyACM7"}}));

    // Nothing typed changes nothing.
    dialog.findChild<QLineEdit*>("devicePathEdit")->clear();
    dialog.findChild<QPushButton*>("useDeviceButton")->click();
    EXPECT_EQ(dialog.changedDevices(), (std::map<int, std::string>{{2, "/dev/ttyACM7"}}));
}

TEST(CommPortDialog, ANetworkPortEnteredGivesTheCheckedComNumberItsName) {
    // protocol is the combo box index; an empty stored value means the entry is refused and
    // nothing is recorded.
    struct Case {
        int protocol; // as listed: RFC 2217, raw TCP
        bool tls;
        QString host;
        int port;
        std::string stored; // empty: nothing changes
    };
    // Hosts are trimmed, bare IPv6 addresses get brackets ("::1" becomes "[::1]"), bracketed ones
    // are kept, TLS appends "+tls" to the scheme, and a host with a slash or only blanks is
    // refused.
    for (const Case& c : {Case{0, false, "bench3", 4001, "rfc2217://bench3:4001"},
                          Case{1, false, " 10.0.0.7 ", 2000, "tcp://10.0.0.7:2000"},
                          Case{1, false, "::1", 65535, "tcp://[::1]:65535"},
                          Case{0, false, "[fe80::7]", 1, "rfc2217://[fe80::7]:1"},
                          Case{0, true, "bench3", 4001, "rfc2217+tls://bench3:4001"},
                          Case{1, true, "::1", 4002, "tcp+tls://[::1]:4002"},
                          Case{0, false, "bench3/a", 4001, ""}, Case{0, false, "  ", 4001, ""}}) {
        CommPortDialog dialog(nullptr, 3, {fakeDevice, noPorts, {}});
        dialog.findChild<QComboBox*>("networkProtocol")->setCurrentIndex(c.protocol);
        dialog.findChild<QCheckBox*>("networkTls")->setChecked(c.tls);
        dialog.findChild<QLineEdit*>("networkHostEdit")->setText(c.host);
        dialog.findChild<QSpinBox*>("networkPortSpin")->setValue(c.port);
        dialog.findChild<QPushButton*>("useNetworkButton")->click();

        const std::map<int, std::string> stored = c.stored.empty()
                                                      ? std::map<int, std::string>{}
                                                      : std::map<int, std::string>{{3, c.stored}};
        EXPECT_EQ(dialog.changedDevices(), stored) << c.host.toStdString();
    }
    CommPortDialog dialog(nullptr, 3, {fakeDevice, noPorts, {}});
    // Checked on a fresh dialog, apart from the cases above.
    EXPECT_TRUE(dialog.findChild<QLabel*>("networkNote")->text().contains("not encrypted"));
}

// A device path and an RFC 2217 port, with or without TLS, get the program's line settings; raw
// TCP leaves them to the server; an unknown scheme is reported as no port's name.
TEST(CommPortDialog, SaysWhatTheCheckedPortsKindOfLineDoesWithItsSettings) {
    const std::map<int, std::string> devices = {{1, "/dev/ttyUSB0"},
                                                {2, "rfc2217+tls://bench3:4001"},
                                                {3, "tcp://bench3:4002"},
                                                {4, "rfc2271://bench3:4001"}};
    CommPortDialog dialog(nullptr, 1,
                          {[&devices](int comNumber) {
                               const auto found = devices.find(comNumber);
                               return found != devices.end() ? found->second
                                                             : fakeDevice(comNumber);
                           },
                           noPorts,
                           {}});
    const auto lineOf = [&dialog](int comNumber) {
        // setChecked fires the radio's change signal, which updates the checkedLine label read
        // next.
        dialog.findChild<QRadioButton*>(QString("commPort%1").arg(comNumber))->setChecked(true);
        return dialog.findChild<QLabel*>("checkedLine")->text().toStdString();
    };
    EXPECT_EQ(lineOf(2), "Mirafen sets the line to 9600 8N1.");
    EXPECT_EQ(lineOf(1), "Mirafen sets the line to 9600 8N1.");
    EXPECT_EQ(lineOf(3), "The server's own line settings stand: set 9600 8N1 on the server.");
    EXPECT_EQ(lineOf(4), "This is no port's name: rfc2271://bench3:4001");
}

// A port with only a device path, enough for the search to open and ask it.
DiscoveredPort portAt(const std::string& path) {
    DiscoveredPort port;
    port.devicePath = path;
    return port;
}

// Presses the button in an open dialog and waits for the search to end.
QString search(CommPortDialog& dialog) {
    // The deadline is the finder's answer time, in milliseconds as qWaitFor needs, plus a 2000 ms
    // margin.
    dialog.findChild<QPushButton*>("findInstrumentButton")->click();
    auto* result = dialog.findChild<QLabel*>("searchResult");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog.findChild<QPushButton*>("findInstrumentButton")->isEnabled(); },
        std::chrono::duration_cast<std::chrono::milliseconds>(InstrumentFinder::kAnswerTime)
                .count() +
            2000));
    return result->text();
}

// The simulated instrument and a silent line, both offered as ports of this computer.
class FindTheInstrument : public ::testing::Test {
protected:
    // An empty terminal path means the simulator did not start; the test stops before a dialog is
    // built.
    void SetUp() override { ASSERT_FALSE(instrument.terminalPath().empty()); }

    // The silent line is listed before the instrument, so the search must get past a line that
    // never answers; no held line is given.
    CommPortDialog::Services services(CommPortDialog::DeviceNamer deviceOf) {
        return {
            std::move(deviceOf),
            [this] {
                return std::vector{portAt(silent.slavePath()), portAt(instrument.terminalPath())};
            },
            {}};
    }

    // The serial number reappears in the expected result texts.
    SimulatorProcess instrument{{"--serial", "00012345"}};
    PseudoTerminal silent;
};

TEST_F(FindTheInstrument, ChecksTheComNumberThatStandsForTheAnsweringPort) {
    // COM 6 already stands for the instrument's port, so the search checks 6 and records no device
    // change.
    CommPortDialog dialog(nullptr, 1, services([this](int comNumber) {
                              return comNumber == 6 ? instrument.terminalPath()
                                                    : fakeDevice(comNumber);
                          }));

    const QString result = search(dialog);

    EXPECT_EQ(result, QString("Zentiq 00012345 found on %1, COMM 6.")
                          .arg(QString::fromStdString(instrument.terminalPath())));
    EXPECT_EQ(dialog.chosenPort(), 6);
    EXPECT_TRUE(dialog.changedDevices().empty());
}

// The program's own line, open on the instrument's port as the window holds it.
class HeldLine {
public:
    explicit HeldLine(const std::string& devicePath) { line.open(devicePath); }

    // asked counts calls so the test can prove the search used this line exactly once; the answer
    // callback hands on the session's identity.
    void ask(std::chrono::milliseconds wait, CommPortDialog::IdentityAnswer answered) {
        ++asked;
        line.session().askIdentity(driver.now(), wait, [this, answered = std::move(answered)] {
            answered(line.session().identity());
        });
        driver.wake();
    }

    SessionLine line;
    // Declared after line, so line is constructed before the driver that takes it.
    EventLoopDriver driver{line, nullptr};
    int asked = 0;
};

// The program's own port, a pseudo-terminal that the list of this computer's ports leaves out,
// is asked first, through the program's own line, which stays open: the search never opens it.
TEST_F(FindTheInstrument, AsksThePortTheProgramHoldsThroughItsOwnLine) {
    HeldLine held(instrument.terminalPath());
    CommPortDialog dialog(
        nullptr, 1,
        {[this](int comNumber) {
             return comNumber == 1 ? instrument.terminalPath() : fakeDevice(comNumber);
         },
         [this] {
             return std::vector{portAt(silent.slavePath()), portAt(instrument.terminalPath())};
         },
         {[this] { return instrument.terminalPath(); },
          [&held](std::chrono::milliseconds wait, CommPortDialog::IdentityAnswer answered) {
              held.ask(wait, std::move(answered));
          },
          [&held] {
              held.line.session().cancelIdentity();
          }}});

    const QString result = search(dialog);

    EXPECT_EQ(result, QString("Zentiq 00012345 found on %1, COMM 1.")
                          .arg(QString::fromStdString(instrument.terminalPath())));
    EXPECT_EQ(dialog.chosenPort(), 1);
    EXPECT_EQ(held.asked, 1);
    EXPECT_TRUE(held.line.port().isOpen());
    EXPECT_FALSE(held.line.port().lineGone());
}

TEST_F(FindTheInstrument, GivesTheCheckedComNumberTheAnsweringPortWhenNoneStandsForIt) {
    // No COM number stands for the instrument, so the checked COM 2 is given its path and that
    // change is recorded.
    CommPortDialog dialog(nullptr, 2, services(fakeDevice));

    const QString result = search(dialog);

    EXPECT_TRUE(result.startsWith("Zentiq 00012345 found on ")) << result.toStdString();
    EXPECT_EQ(dialog.chosenPort(), 2);
    EXPECT_EQ(dialog.changedDevices(),
              (std::map<int, std::string>{{2, instrument.terminalPath()}}));
}

// The instrument behind a serial device server that COMM 5 stands for, and a silent line of
// this computer.
class FindTheInstrumentOnTheNetwork : public TempFolder {};

TEST_F(FindTheInstrumentOnTheNetwork, ListsTheStoredNetworkPortAndAsksItToo) {
    // The same instrument twice: a server lets go of a device some time after its client.
    SimulatorProcess instrument{{"--serial", "00012345"}};
    SimulatorProcess again{{"--serial", "00012345"}};
    ASSERT_FALSE(instrument.terminalPath().empty());
    // The certificates go under this fixture's temporary folder.
    const TestCertificates certificates(folder / "certificates");
    SerialServerProcess server(folder, instrument.terminalPath(), again.terminalPath(),
                               &certificates);
    // A trusted port is asked with the bench's certificate, as the window's own line is opened.
    for (const std::string& name : {server.rfc2217Name(), server.tcpTlsName()}) {
        SCOPED_TRACE(name);
        PseudoTerminal silent;
        // The fourth service is empty, so no stored lookup; the fifth gives the bench's TLS files
        // for the trusted port.
        CommPortDialog dialog(
            nullptr, 2,
            {[&](int comNumber) { return comNumber == 5 ? name : fakeDevice(comNumber); },
             [&] { return std::vector{portAt(silent.slavePath())}; },
             {},
             {},
             {.tls = certificates.bench()}});
        auto* list = dialog.findChild<QListWidget*>("discoveredPorts");
        // The silent line plus COM 5's network name, listed although no stored lookup was given.
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(1)->text().toStdString(), name + " (network)");

        EXPECT_EQ(search(dialog).toStdString(), "Zentiq 00012345 found on " + name + ", COMM 5.");
        EXPECT_TRUE(dialog.changedDevices().empty());
    }
}

// Two lines held open by nobody who answers. A stopped simulator's line would not do: its
// pseudo-terminal number goes to the next one opened, perhaps by a test running beside this one.
TEST(FindTheInstrumentOnSilentLines, SaysSoWhenNoPortAnswers) {
    // Both stay open for the whole test and never answer.
    PseudoTerminal first;
    PseudoTerminal second;
    CommPortDialog dialog(
        nullptr, 2,
        {fakeDevice,
         [&] {
             return std::vector{portAt(first.slavePath()), portAt(second.slavePath())};
         },
         {}});

    const QString result = search(dialog);

    // Only the start is checked; more text follows.
    EXPECT_TRUE(result.startsWith("No instrument answered.")) << result.toStdString();
    // With no answer the checked port and the devices stay as they were.
    EXPECT_EQ(dialog.chosenPort(), 2);
    EXPECT_TRUE(dialog.changedDevices().empty());
}

// The serial number comes off the line as any 8 bytes; place marks in it are shown as they
// are and take none of the other values.
TEST(FindTheInstrumentReportingPlaceMarks, ShowsTheSerialNumberAsReceived) {
    SimulatorProcess instrument{{"--serial", "%1%2%3"}};
    ASSERT_FALSE(instrument.terminalPath().empty());
    CommPortDialog dialog(nullptr, 1,
                          {[&](int comNumber) {
                               return comNumber == 6 ? instrument.terminalPath()
                                                     : fakeDevice(comNumber);
                           },
                           [&] { return std::vector{portAt(instrument.terminalPath())}; },
                           {}});

    // The expected text is joined by string concatenation, so nothing in it is substituted either.
    EXPECT_EQ(search(dialog).toStdString(),
              "Zentiq %1%2%3 found on " + instrument.terminalPath() + ", COMM 6.");
}

} // namespace
