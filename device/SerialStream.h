/*
 * Forwards each LineStream call to one SerialPort, opened on the path given at construction with
 * the baud rate that open() receives.
 */
#pragma once

#include "device/LineStream.h"
#include "device/SerialPort.h"

// A serial device of this computer, by its path: opens at once or not at all.
class SerialStream : public LineStream {
public:
    explicit SerialStream(std::string devicePath)
        : devicePath(std::move(devicePath)) {}

    void open(std::uint32_t baudRate) override { port.open(devicePath, baudRate); }
    void close() override { port.close(); }
    bool isOpen() const override { return port.isOpen(); }
    int descriptor() const override { return port.fileDescriptor(); }
    // True: the port runs at the speed passed to open(), whereas a TcpStream leaves the server's
    // own settings standing.
    bool setsLine() const override { return true; }
    std::size_t read(std::span<std::uint8_t> destination) override {
        return port.read(destination);
    }
    std::size_t write(std::span<const std::uint8_t> bytes) override { return port.write(bytes); }
    bool hungUp() const override { return port.hungUp(); }

private:
    std::string devicePath;
    SerialPort port;
};
