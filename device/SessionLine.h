#pragma once

#include "device/FrameTrace.h"
#include "device/InstrumentSession.h"
#include "device/LineSettings.h"
#include "device/SessionPort.h"
#include "setup/Pollable.h"

#include <string>

// One instrument session on its port: what every loop drives, the window's from its event loop,
// the command line's and the port search's from poll(2) or the window's loop alike. It always
// reads while its port is open, and writes while the port holds bytes to send.
class SessionLine : public Pollable {
public:
    explicit SessionLine(FrameTrace trace = {})
        : session_(trace) {}
    SessionLine(const SessionLine&) = delete;
    SessionLine& operator=(const SessionLine&) = delete;

    InstrumentSession& session() { return session_; }
    const InstrumentSession& session() const { return session_; }
    SessionPort& port() { return port_; }
    const SessionPort& port() const { return port_; }

    // Throws PortError when the port will not open; a network port still opening tells events
    // when it has opened or failed (SessionPort::open).
    void open(const std::string& devicePath, LineSettings settings = {},
              SessionPort::OpenEvents events = {}) {
        port_.open(devicePath, settings, std::move(events));
    }

    int descriptor() const override { return port_.descriptor(); }
    bool wantsToRead() const override { return true; }
    bool wantsToWrite() const override { return port_.wantsToWrite(); }
    TimePoint nextCall() const override { return session_.nextCall(); }
    void readable(TimePoint now) override { port_.portReadable(now); }
    void writable(TimePoint /*now*/) override { flush(); }
    // Does what is due by now and puts what it sends on the line.
    void timePassed(TimePoint now) override {
        session_.timePassed(now);
        flush();
    }
    // Puts what the session has to send on the line; after any call into the session.
    void flush() { port_.flush(); }

private:
    InstrumentSession session_;
    SessionPort port_{session_};
};
