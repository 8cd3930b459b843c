/*
 * Start-up tests of the main window: what it shows with no instrument, the record of an
 * interrupted save, the first-run dialogs, its fixed size, closing while the program is held, and
 * the choice of comm port stored in zenset.sys. Each test writes the data folder's files before
 * startWindow, because the window reads them as it starts, then checks the titles and messages
 * modals recorded and the files left behind. PortSearchTest offers the search only the silent
 * pseudo-terminal and checks that closing Connection Setup during a search hands that port back to
 * the link.
 */
#include "record/BegunOperations.h"
#include "record/TransferHistory.h"
#include "support/Closings.h"
#include "support/WindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <termios.h>

namespace {

TEST_F(WindowTest, StartsWithAnEmptyGridAndNoInstrument) {
    startWindow();

    EXPECT_EQ(window->windowTitle(), "Mirafen for Zentiq ");
    EXPECT_EQ(find<QTabBar>("leadTabs")->count(), 0);
    // All 32 lead rows stay hidden until a module is chosen.
    for (int row = 1; row <= 32; ++row)
        EXPECT_TRUE(leadEdit(row)->isHidden()) << row;
    EXPECT_TRUE(find<QLabel>("leftNameHeading")->isHidden());
    EXPECT_TRUE(button("allButton")->isHidden());
    EXPECT_TRUE(button("noneButton")->isHidden());
    EXPECT_EQ(find<QLineEdit>("serialEdit")->text(), "Not Connected");
    EXPECT_EQ(find<QLabel>("firmwareText")->text(), "");
    EXPECT_FALSE(button("deviceLoadButton")->isEnabled());
    EXPECT_FALSE(button("deviceSaveButton")->isEnabled());

    auto* modules = find<QComboBox>("moduleList");
    // No module is chosen at start.
    EXPECT_EQ(modules->currentIndex(), -1);
    QStringList texts;
    for (int index = 0; index < modules->count(); ++index)
        texts << modules->itemText(index);
    // The list is in text order: "20 Lead" follows "2 Lead", not "17 Lead".
    EXPECT_EQ(texts, QStringList({"16 Lead Sixteen", "17 Lead Seventeen", "2 Lead Pair",
                                  "20 Lead Twenty", "32 Lead Thirty-two", "33 Lead Thirty-three",
                                  "40 Lead Forty", "70 Lead Seventy"}));
}

// A save whose program ended midway (its mark left, unlocked) is recorded at the next start as
// interrupted, and said once, naming the instrument and the file.
TEST_F(WindowTest, ASaveCutOffBeforeThisStartIsRecordedAndSaidOnce) {
    {
        // Leaving the block ends cutOff with its mark still in the data folder, as a program that
        // stopped midway would leave it.
        TransferRow row;
        row.program = "mirafen";
        row.action = "write";
        row.device = "/dev/ttyUSB0";
        row.serialBefore = "00001001";
        row.serialAfter = "00001002";
        row.module = "8";
        row.setupFile = "/home/tech/ward5.prp";
        BegunOperation cutOff((dataFolder / "begun").string(), row);
        // The first start's message must report leads 1 to 2 for this call.
        cutOff.acknowledged(3, 10);
    }
    // Two starts: the first records the cut-off save and says so, the second must find nothing new
    // to record or say.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first start" : "the start after");
        modals.titles.clear();
        modals.messages.clear();
        startWindow();

        ASSERT_EQ(modals.messages.size(), first ? 1 : 0);
        if (first) {
            for (const char* named :
                 {"instrument 00001001 on /dev/ttyUSB0", "/home/tech/ward5.prp",
                  "the instrument acknowledged leads 1 to 2 of the new setup before the program "
                  "ended; write it again",
                  "interrupted"})
                EXPECT_TRUE(modals.messages[0].contains(named))
                    << named << " in " << modals.messages[0].toStdString();
        }
        // History keeps one row after both starts, so the second start does not record the same
        // save again.
        const std::vector<TransferRow> rows = readTransferHistory(dataFolder / "history.csv").rows;
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].result, "interrupted");
        EXPECT_EQ(rows[0].serialAfter, "00001002");
        window.reset();
    }
}

TEST_F(WindowTest, ShowsTheFirstRunDialogsOnlyWhileNoPortIsStored) {
    struct Case {
        std::optional<int> storedPort;
        QStringList dialogs;
    };
    const Case cases[] = {
        {std::nullopt, {"Welcome!", "Comm Port Setting", "CAUTION"}},
        {1, {"CAUTION"}},
    };
    for (const Case& start : cases) {
        // No stored port makes this a first run; a stored port 1 skips straight to the caution.
        writeSettings(start.storedPort);
        modals.titles.clear();
        startWindow();
        EXPECT_EQ(modals.titles, start.dialogs);
        EXPECT_TRUE(modals.messages.isEmpty()) << modals.messages.join('|').toStdString();
        // In both cases port 1 ends up stored, including on a first run with none stored before.
        EXPECT_NE(readFile(dataFolder / "zenset.sys").find("COMMPORT=1\r\n"), std::string::npos);
        window.reset();
    }
}

TEST_F(WindowTest, KeepsItsSizeWhateverTheGridShows) {
    startWindow();
    const QSize size = window->size();
    // Equal minimum and maximum sizes fix the window's size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The 70-lead module gives the grid its most rows, the case most likely to grow the window.
    pickModule(Leads70);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), size);
}

TEST_F(WindowTest, ClosingWhileAProxyHoldsTheProgramOnlyHidesTheWindow) {
    startWindow();
    auto held = std::make_unique<ProgramHeld>();
    bool hiddenByClose = false;
    bool ranWhileHidden = false;
    // The timers run inside exec's loop, so the closing happens while the window is modal.
    QTimer::singleShot(0, [&] {
        window->reject();
        hiddenByClose = !window->isVisible();
        QTimer::singleShot(0, [&] {
            ranWhileHidden = true;
            // Releasing the hold first lets the second reject end exec; ranWhileHidden shows the
            // loop kept running after the hide.
            held.reset();
            window->show();
            window->reject();
        });
    });

    EXPECT_EQ(window->exec(), QDialog::Rejected);
    EXPECT_TRUE(hiddenByClose);
    EXPECT_TRUE(ranWhileHidden) << "the run ended when the window was hidden";
}

TEST_F(WindowTest, AChosenPortThatWillNotOpenIsStoredAndTheLinkStaysOnTheOldOne) {
    // COMM 1 is the pseudo-terminal the link holds; COMM 2 names a path that does not exist.
    writeFile(dataFolder / "zenset.sys", "COMMDEVICE1=" + port.slavePath() +
                                             "\r\nCOMMDEVICE2=" + (root / "no-such-tty").string() +
                                             "\r\nCOMMPORT=1\r\n");
    startWindow();
    modals.answer("Comm Port Setting", [](QWidget& dialog) {
        dialog.findChild<QAbstractButton*>("commPort2")->click();
        qobject_cast<QDialog*>(&dialog)->accept();
    });
    button("connectionSetupButton")->click();

    EXPECT_EQ(modals.messages, QStringList{"That Comm Port is not available."});
    // The choice is stored even though the port would not open.
    EXPECT_NE(readFile(dataFolder / "zenset.sys").find("COMMPORT=2\r\n"), std::string::npos);
    pollTick();
    // The next poll's request still goes out on COMM 1, so the link kept the old port.
    EXPECT_EQ(port.receive(5).size(), 5U) << "no identity request on the old port";
}

// A stored network port where no server listens is said once, when the connection fails; the
// tries after it, as for an adapter pulled out, are silent.
TEST_F(WindowTest, AStoredNetworkPortThatCannotConnectIsSaidOnce) {
    // Nothing listens on this loopback port, so connecting fails.
    writeFile(dataFolder / "zenset.sys", "COMMDEVICE1=tcp://127.0.0.1:9\r\nCOMMPORT=1\r\n");
    startWindow();
    ASSERT_TRUE(waitUntil([this] { return !modals.messages.isEmpty(); }));
    EXPECT_EQ(modals.messages, QStringList{"That Comm Port is not available."});
    // Why, in the box itself.
    EXPECT_TRUE(modals.explanations.value(0).contains("Could not connect to 127.0.0.1:9"))
        << modals.explanations.value(0).toStdString();

    // Each poll fails again; the count checked afterwards shows these failures add no message.
    for (int tick = 0; tick < 3; ++tick) {
        pollTick();
        ASSERT_TRUE(
            waitUntil([this] { return window->instrumentPort().openFailure().has_value(); }));
    }
    // Lets any queued box appear before the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(modals.messages.size(), 1);
}

TEST_F(WindowTest, APortPickedInTheDialogIsStoredByItsStablePathAndOpened) {
    // The pseudo-terminal stands in for an adapter that has a by-id link.
    const std::filesystem::path byId = root / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    // The link makes the pseudo-terminal reachable through a by-id style name.
    std::filesystem::create_symlink(port.slavePath(), byId);
    DiscoveredPort adapter;
    adapter.devicePath = port.slavePath();
    adapter.stablePath = byId;
    adapter.vendorId = "0403";
    discoveredPorts = {adapter};
    writeFile(dataFolder / "zenset.sys", "FIRST=1\r\nCOMMPORT=1\r\nCOMMDEVICE1=/dev/null\r\n");
    startWindow();
    modals.messages.clear();
    modals.answer("Comm Port Setting", [](QWidget& dialog) {
        // Clicking the discovered adapter fills COMM 4 with it; Escape still stores the choice, as
        // the file check below shows.
        dialog.findChild<QAbstractButton*>("commPort4")->click();
        auto* list = dialog.findChild<QListWidget*>("discoveredPorts");
        emit list->itemClicked(list->item(0));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    button("connectionSetupButton")->click();

    EXPECT_TRUE(modals.messages.isEmpty()) << modals.messages.join('|').toStdString();
    // The existing lines keep their order, and COMM 4 is stored by the stable link, not the device
    // path.
    EXPECT_EQ(readFile(dataFolder / "zenset.sys"),
              "FIRST=1\r\nCOMMPORT=4\r\nCOMMDEVICE1=/dev/null\r\n"
              "COMMDEVICE4=" +
                  byId.string() + "\r\n");
    // Choosing a port does not connect by itself; only a poll reaches the instrument.
    EXPECT_TRUE(window->instrumentSession().connected() == false);
    pollTick();
    // The request arrives on the pseudo-terminal, so the link opened the port through its by-id
    // name.
    EXPECT_EQ(port.receive(5).size(), 5U) << "no identity request on the picked port";
}

TEST_F(WindowTest, AFirstRunOffersTheUsbAdapterPluggedIn) {
    DiscoveredPort uart;
    uart.devicePath = "/dev/ttyS0";
    const std::filesystem::path byId = root / "usb-Maker_Adapter-if00";
    std::filesystem::create_symlink(port.slavePath(), byId);
    DiscoveredPort adapter;
    adapter.devicePath = "/dev/ttyUSB3";
    adapter.stablePath = byId;
    adapter.vendorId = "0403";
    // Only the adapter has a stable path and vendor id; the plain UART is offered alongside it.
    discoveredPorts = {uart, adapter};
    struct Case {
        const char* name;
        std::string settings;
        std::string device; // what COMM 1 stands for afterwards
    };
    const Case cases[] = {
        {"nothing stored", "", byId},
        {"COMM 1 named already", "COMMDEVICE1=" + port.slavePath() + "\r\n", port.slavePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dataFolder / "zenset.sys", c.settings);
        modals.titles.clear();
        startWindow();
        // Both cases show every first-run dialog, because neither stores COMMPORT.
        EXPECT_EQ(modals.titles, QStringList({"Welcome!", "Comm Port Setting", "CAUTION"}));
        const std::string stored = readFile(dataFolder / "zenset.sys");
        EXPECT_NE(stored.find("COMMPORT=1\r\n"), std::string::npos) << stored;
        EXPECT_NE(stored.find("COMMDEVICE1=" + c.device + "\r\n"), std::string::npos) << stored;
        window.reset();
    }
}

// The instrument's port, silent, is the one the search asks; the dialog closes while it asks.
class PortSearchTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        DiscoveredPort silent;
        silent.devicePath = port.slavePath();
        // The pseudo-terminal is the only port found, so the search asks the one the link polls.
        discoveredPorts = {silent};
    }

    // Opens Connection Setup, starts a search, runs during it, then closes the dialog so.
    void closeDuringSearch(const Closing& closing, const std::function<void()>& during = {}) {
        // closing and during are copied into the answer, which outlives this call.
        modals.answer("Comm Port Setting", [closing, during](QWidget& dialog) {
            dialog.findChild<QAbstractButton*>("findInstrumentButton")->click();
            if (during)
                during();
            closing.close(dialog);
        });
        button("connectionSetupButton")->click();
    }

    // The link asks the old port again: the next poll's request reaches it.
    bool portInUse() {
        // Throws away bytes the search sent, so only the poll's request is counted.
        tcflush(port.masterFd(), TCIFLUSH);
        pollTick();
        return port.receive(5).size() == 5U;
    }
};

TEST_F(PortSearchTest, HoweverTheWindowClosesTheSearchLetsGoOfThePortFirst) {
    std::vector<Closing> closings = closingsWithoutButtons();
    // OK takes the close button's place as the third way out.
    closings.push_back(pressButton("okButton"));
    startWindow();
    for (const Closing& closing : closings) {
        SCOPED_TRACE(closing.name);
        modals.messages.clear();
        closeDuringSearch(closing);

        EXPECT_TRUE(modals.messages.isEmpty()) << modals.messages.join('|').toStdString();
        // No message, and the link polls the old port again after the dialog closes.
        EXPECT_TRUE(portInUse());
    }
}

TEST_F(PortSearchTest, ASettingsFileThatCannotBeStoredAfterASearchKeepsThePort) {
    startWindow();
    // A folder in zenset.sys's place cannot be written, even by root.
    closeDuringSearch(pressButton("okButton"), [this] {
        // Swapped in during the search, so the settings write that follows it fails.
        std::filesystem::remove(dataFolder / "zenset.sys");
        std::filesystem::create_directory(dataFolder / "zenset.sys");
    });

    EXPECT_EQ(modals.messages, QStringList{"Couldn't create setup file."});
    // Even after the failed write the link goes back to the old port.
    EXPECT_TRUE(portInUse());
}

} // namespace
