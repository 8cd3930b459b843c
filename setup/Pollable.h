#pragma once

#include <chrono>

// Whatever a front end waits on without blocking: an instrument's line, a connection to the
// department's record. It never waits and owns no timer: its driver (the window's event loop,
// poll(2) on the command line, a test) waits on descriptor() for what it wants, tells it when the
// descriptor is readable or writable, and calls timePassed() once nextCall() has come. Each call
// is told the time, so that tests can drive it on a clock of their own.
class Pollable {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    virtual ~Pollable() = default;

    // The descriptor to wait on; -1 while there is none.
    virtual int descriptor() const = 0;
    virtual bool wantsToRead() const = 0;
    virtual bool wantsToWrite() const = 0;
    // When timePassed() has something to do whatever the descriptor does; TimePoint::max() when
    // nothing is pending.
    virtual TimePoint nextCall() const = 0;
    // The descriptor is readable, or reports an error or a hang-up.
    virtual void readable(TimePoint now) = 0;
    virtual void writable(TimePoint now) = 0;
    // Does what is due by now; harmless at any time, so that a driver may call it after anything
    // that changed what the source waits for.
    virtual void timePassed(TimePoint now) = 0;

protected:
    Pollable() = default;
    Pollable(const Pollable&) = default;
    Pollable& operator=(const Pollable&) = default;
};
