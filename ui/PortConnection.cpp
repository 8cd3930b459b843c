#include "ui/PortConnection.h"

#include "config/ProgramSettings.h"
#include "device/PortError.h"
#include "device/SessionPort.h"

PortConnection::PortConnection(ProgramSettings& settings, SessionPort& port)
    : settings(settings)
    , port(port) {}

bool PortConnection::openStoredPort() {
    const std::optional<std::uint8_t> stored = settings.readCommPort();
    if (!stored)
        return false;
    try {
        openPort(*stored);
    } catch (const PortError&) {
        fallBack();
        throw;
    }
    return true;
}

void PortConnection::rememberCurrentPort() {
    previousPort = currentPort_;
    previousDevice = port.devicePath();
}

void PortConnection::applyChoice(std::uint8_t chosen, const std::map<int, std::string>& devices) {
    try {
        if (!devices.empty())
            settings.storeCommDevices(devices);
        settings.storeCommPort(chosen);
        openPort(chosen);
    } catch (const Failure&) {
        // A port that would not open was closed on the way; the settings that could not be
        // stored leave the port open as it was.
        if (!port.isOpen())
            fallBack();
        throw;
    }
}

void PortConnection::reopenIfLost() {
    if (!port.lineGone() || port.devicePath().empty())
        return;
    tryToOpen(port.devicePath());
}

void PortConnection::openPort(std::uint8_t chosen) {
    currentPort_ = chosen;
    port.open(settings.portDevice(chosen), lineSettings(),
              {.opened = {}, .failed = reportLaterFailure});
}

void PortConnection::fallBack() {
    // COM n may be stored as 0 and yet a device was open: what counts is the device.
    if (previousDevice.empty())
        return;
    currentPort_ = previousPort;
    tryToOpen(previousDevice);
}

void PortConnection::tryToOpen(const std::string& devicePath) {
    try {
        port.open(devicePath, lineSettings());
    } catch (const PortError&) {
        // Polled again at the next tick, as a port that hung up is.
    }
}

LineSettings PortConnection::lineSettings() const {
    return {.tls = settings.tlsFiles()};
}
