/*
 * Drives one LineStream for an InstrumentSession. open() and proceed() carry an open either to
 * lineOpened() and the opened event or to the failed event. portReadable() feeds the session what
 * arrives, noticing refusals and hang-ups, and flush() gathers the session's output in pending
 * until the line takes it. open() and close() both clear pending and the events first, so nothing
 * from an earlier line reaches the next.
 */
#include "device/SessionPort.h"

#include "device/SerialPort.h"

#include <array>

void SessionPort::open(const std::string& devicePath, LineSettings settings, OpenEvents events) {
    close();
    devicePath_ = devicePath;
    // An unsupported rate such as 12345 falls back to kInstrumentBaudRate, so baudRate() reports
    // the speed actually asked of the line.
    baudRate_ = SerialPort::supports(settings.baudRate) ? settings.baudRate
                                                        : LineSettings::kInstrumentBaudRate;
    line = makeLineStream(devicePath_, settings.tls);
    line->open(baudRate_);
    // A line still connecting keeps the events for later; the session hears lineOpened() only when
    // proceed() reaches opened().
    if (line->opening()) {
        this->events = std::move(events);
        return;
    }
    session.lineOpened();
}

void SessionPort::close() {
    pending.clear();
    events = {};
    openFailure_.reset();
    if (!line || !line->isOpen())
        return;
    // Only a line that finished opening told the session lineOpened(), so only that line gets
    // lineClosed().
    const bool wasOpened = !line->opening();
    line->close();
    if (wasOpened)
        session.lineClosed();
}

int SessionPort::descriptor() const {
    if (!line || (session.hungUp() && !line->opening()))
        return -1;
    return line->descriptor();
}

void SessionPort::portReadable(TimePoint now) {
    if (opening()) {
        proceed();
        return;
    }
    if (descriptor() < 0)
        return;
    std::array<std::uint8_t, 256> block{};
    std::size_t count = 0;
    // A line that took more off its descriptor than a block holds (a TLS record) does not wake
    // for the rest; what it holds may be a protocol's commands and no data.
    do {
        count = line->read(block);
        if (const std::string refusal = line->refusal(); !refusal.empty()) {
            refused(refusal);
            return;
        }
        if (count > 0)
            session.bytesArrived(std::span(block).first(count), now);
    } while (line->isOpen() && line->holdsInput());
    // The hang-up is passed on only when the last read brought nothing, so the bytes read before
    // the end reach the session first.
    if (count == 0 && line->hungUp()) {
        pending.clear();
        session.lineHungUp();
    }
    flush();
}

void SessionPort::refused(const std::string& reason) {
    pending.clear();
    if (!session.hungUp())
        session.lineHungUp();
    line->close();
    session.lineClosed();
    failed(PortError(devicePath_, devicePath_ + ": " + reason));
}

void SessionPort::proceed() {
    try {
        line->proceed();
    } catch (const PortError& error) {
        failed(error);
        return;
    }
    if (!line->opening())
        opened();
}

void SessionPort::opened() {
    session.lineOpened();
    flush();
    // A copy runs: the event may open or close this port, which replaces the events held.
    if (const std::function<void()> event = events.opened)
        event();
}

void SessionPort::failed(const PortError& error) {
    openFailure_ = error;
    if (const std::function<void(const PortError&)> event = events.failed)
        event(error);
}

void SessionPort::flush() {
    std::vector<std::uint8_t> more = session.takeOutput();
    pending.insert(pending.end(), more.begin(), more.end());
    if (!wantsToWrite() || descriptor() < 0 || opening())
        return;
    const std::size_t written = line->write(pending);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(written));
}
