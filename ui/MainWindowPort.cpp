/*
 * Runs the port dialog and the storing of its choice, and shows port and settings failures as
 * warnings. runPortDialog remembers the port in use, wires the dialog to the settings and the
 * instrument link, then applies the choice through reportPortFailure. reportPortFailure catches a
 * PortError or FileError from the work it is given and shows it; by then the connection has fallen
 * back to the remembered port. setVerifiesSaves likewise reports a settings file that cannot be
 * written.
 */
#include "device/PortError.h"
#include "setup/FileError.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"

#include <algorithm>

void MainWindow::setVerifiesSaves(bool on) {
    try {
        settings.storeVerifiesSaves(on);
    } catch (const FileError& error) {
        showFileError(this, error);
    }
}

void MainWindow::runPortDialog(bool firstRun) {
    PortConnection& connection = link->connection();
    // Must come before the dialog, since applyChoice falls back to the port remembered here when
    // the choice fails.
    connection.rememberCurrentPort();
    CommPortDialog dialog(
        this, connection.currentPort(),
        {[this](int comNumber) { return settings.commDevice(comNumber); },
         listPorts,
         {[this] { return instrumentPort().devicePath(); },
          [this](std::chrono::milliseconds wait, CommPortDialog::IdentityAnswer answered) {
              link->askIdentity(wait, std::move(answered));
          },
          [this] { link->stopAskingIdentity(); }},
         [this](int comNumber) { return settings.boundDevice(comNumber); },
         {.tls = settings.tlsFiles()}});
    // A first run offers the USB adapter plugged in, unless the port already names a device.
    if (firstRun && !settings.boundDevice(dialog.chosenPort())) {
        const std::vector<DiscoveredPort> found = listPorts();
        const auto adapter = std::ranges::find_if(found, &DiscoveredPort::isUsb);
        if (adapter != found.end())
            dialog.bindCheckedPort(storedPortPath(*adapter));
    }
    dialog.exec();
    // The dialog's result is not looked at: its chosen port and changed devices are applied
    // whatever closed it.
    reportPortFailure([&connection, &dialog] {
        connection.applyChoice(dialog.chosenPort(), dialog.changedDevices());
    });
    link->driver().wake();
}

void MainWindow::showPortFailure(const PortError& error) {
    // The port listing is taken again here, so the detail names the ports present when the failure
    // is shown.
    const OperationFailure failure = portFailure(error);
    showWarning(this, tr(failure.text.c_str()), portFailureDetail(failure.detail, listPorts()),
                QString::fromLocal8Bit(failure.explanation));
}

void MainWindow::reportPortFailure(const std::function<void()>& portWork) {
    try {
        portWork();
    } catch (const PortError& error) {
        showPortFailure(error);
    } catch (const FileError& error) {
        // A FileError here comes from storing the choice in the settings, and its own message
        // becomes the informative text.
        showWarning(this, tr("Couldn't create setup file."), QString::fromLocal8Bit(error.what()));
    }
}
