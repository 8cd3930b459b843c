/*
 * Checks the texts and message boxes of the user interface: the warning boxes from showWarning and
 * showFileError, the fixed failure texts, the sentence for each file error cause, and the detail
 * portFailureDetail builds when a serial port fails. Boxes are caught by a ModalRecorder whose
 * handler copies the title, text, detail and icon into a Shown and accepts the box; the handler
 * must be registered before the call that shows the box. One test needs root: it hands a
 * pseudo-terminal to the dialout group and makes the call as another user through asOutsider.
 */
#include "ui/Messages.h"

#include "device/SerialPortDiscovery.h"
#include "operations/OperationFailure.h"
#include "operations/OperationTexts.h"
#include "setup/FileError.h"
#include "support/AsOutsider.h"
#include "support/ModalRecorder.h"
#include "support/PseudoTerminal.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The NoIcon default keeps a box that was never shown apart from a warning.
struct Shown {
    QString title, text, detail;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Notes what the warnings show and closes them; their title is the test program's file name.
void answerWarnings(ModalRecorder& modals, Shown& shown) {
    modals.answer("ui_tests", [&shown](QWidget& window) {
        // A reference dynamic_cast throws std::bad_cast when the modal is not a QMessageBox, so
        // any other window fails the test instead of being read.
        auto& box = dynamic_cast<QMessageBox&>(window);
        shown = {box.windowTitle(), box.text(), box.detailedText(), box.icon()};
        box.accept();
    });
}

TEST(Messages, AWarningIsTitledWithTheProgramFileNameAndCarriesItsDetail) {
    ModalRecorder modals;
    Shown shown;
    answerWarnings(modals, shown);
    // The second argument must come back as the box's detailed text, not as part of its main text.
    showWarning(nullptr, "That Comm Port is not available.", "No such file or directory");
    EXPECT_EQ(shown.title, "ui_tests");
    EXPECT_EQ(shown.text, "That Comm Port is not available.");
    EXPECT_EQ(shown.detail, "No such file or directory");
    EXPECT_EQ(shown.icon, QMessageBox::Warning);
}

// The designed texts, typo included, that the window and mirafen-cli show and every other test
// takes from the code.
TEST(Messages, TheFailureTextsBothProgramsShowAreTheDesignedOnes) {
    EXPECT_STREQ(kPortNotAvailableText, "That Comm Port is not available.");
    EXPECT_STREQ(kTransferErrorText, "Error Occured During Transfer.");
}

TEST(Messages, FileErrorsShowTheStandardTextOfTheirCauseWithThePath) {
    using Cause = FileError::Cause;
    const std::vector<std::pair<Cause, QString>> cases{
        {Cause::AccessDenied, "Access to /data/zenset.sys was denied."},
        {Cause::SharingViolation, "A sharing violation occurred while accessing /data/zenset.sys."},
        {Cause::NotFound, "/data/zenset.sys was not found."},
        {Cause::DiskFull, "Disk full while accessing /data/zenset.sys."},
        {Cause::IsDirectory, "/data/zenset.sys is a directory."},
        {Cause::NotAFile, "/data/zenset.sys is not a file."},
        {Cause::Busy, "/data/zenset.sys is busy."},
        {Cause::Generic, "An unexpected file error occurred while accessing /data/zenset.sys."},
    };
    // Each cause puts the path into its own sentence: at the start, in the middle, or just before
    // the final period.
    for (const auto& [cause, text] : cases)
        EXPECT_EQ(fileErrorText(FileError(cause, "/data/zenset.sys")), text);

    ModalRecorder modals;
    Shown shown;
    answerWarnings(modals, shown);
    // A path with a non-ASCII letter must reach the box's text unchanged.
    showFileError(nullptr, FileError(Cause::DiskFull, "/data/Übung.prp"));
    EXPECT_EQ(shown.text, "Disk full while accessing /data/Übung.prp.");
}

TEST(PortFailureDetail, CarriesWhatToDoAboutADeviceTheUserMayNotOpen) {
    // Only root can give the device to another group and then make the call as a user outside that
    // group; without root, or without a dialout group, the test is skipped.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to play a user outside the device's group";
    const group* dialout = getgrnam("dialout");
    if (dialout == nullptr)
        GTEST_SKIP() << "no dialout group here";
    const PseudoTerminal terminal;
    const std::string& device = terminal.slavePath();
    // Owner root, group dialout, mode 0660: a user outside the group cannot open the device, and
    // that is the case the hint is written for.
    ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);
    const auto detailAsOutsider = [&device] {
        return asOutsider([&device] {
            const PortError error(device, device + ": Permission denied");
            return portFailureDetail(portFailure(error).detail, {}).toStdString();
        });
    };

    // No discovered ports are passed, so the port part is the no-ports sentence, set apart from
    // the group hint by a blank line.
    EXPECT_EQ(detailAsOutsider(), device +
                                      " belongs to the group dialout. To use it, join that "
                                      "group: sudo usermod -aG dialout $USER, then log out and in "
                                      "again.\n\nNo serial ports were found on this computer.");
    // With mode 0666 anyone may open the device, so the hint disappears and only the port sentence
    // remains.
    ASSERT_EQ(chmod(device.c_str(), 0666), 0);
    EXPECT_EQ(detailAsOutsider(), "No serial ports were found on this computer.");
}

TEST(PortFailureDetail, AnOpenableDeviceGetsNoHintAndTheDiscoveredPortsAreListed) {
    QTemporaryDir folder;
    const QString device = folder.filePath("ttyZ1");
    ASSERT_TRUE(QFile(device).open(QIODevice::WriteOnly));
    DiscoveredPort adapter;
    adapter.devicePath = "/dev/ttyUSB0";
    adapter.product = "FT232R USB UART";
    adapter.manufacturer = "FTDI";
    DiscoveredPort uart;
    uart.devicePath = "/dev/ttyS0";
    // The device is a plain file that opens, so no group hint is due; the error's reason is
    // capitalised and given a final period to become the explanation.
    const PortError busy(device.toStdString(), "device or resource busy");
    // The reason is said in the box itself, the ports behind Show Details.
    EXPECT_EQ(portFailure(busy).explanation, "Device or resource busy.");
    // Each port gets its own indented line. A port with a product and manufacturer shows them
    // before its path; a port without them shows only the path.
    EXPECT_EQ(portFailureDetail(portFailure(busy).detail, {adapter, uart}),
              "Serial ports on this computer:\n"
              "    FT232R USB UART (FTDI), /dev/ttyUSB0\n    /dev/ttyS0");
}

} // namespace
