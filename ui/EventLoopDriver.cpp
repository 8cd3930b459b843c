/*
 * Lets the window's event loop drive a source. After each call into the source, waitAgain asks
 * which descriptor it wants to read or write and when its next call is due. It then keeps one read
 * notifier, one write notifier and one single-shot timer matching those answers. Every handler
 * first gives the source the clock's time, then waits again and emits called.
 */
#include "ui/EventLoopDriver.h"

#include <algorithm>
#include <chrono>

EventLoopDriver::EventLoopDriver(Pollable& source, QObject* parent, Clock clock)
    : QObject(parent)
    , source(source)
    , clock(clock ? std::move(clock) : [] { return Pollable::Clock::now(); }) {
    // Single-shot, because each waitAgain restarts it with a freshly computed wait; precise, so
    // that a due call is not rounded late.
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &EventLoopDriver::wake);
}

void EventLoopDriver::wake() {
    source.timePassed(clock());
    waitAgain();
}

void EventLoopDriver::readable() {
    source.readable(clock());
    waitAgain();
}

void EventLoopDriver::writable() {
    source.writable(clock());
    waitAgain();
}

void EventLoopDriver::waitAgain() {
    const auto watch = [this](std::unique_ptr<QSocketNotifier>& notifier, int descriptor,
                              QSocketNotifier::Type type, void (EventLoopDriver::*handler)()) {
        // A notifier watching another descriptor, or one no longer wanted (descriptor -1), is
        // dropped so that a fresh one can watch the current descriptor.
        if (notifier && notifier->socket() != descriptor) {
            // This may run in the notifier's own signal: it goes once the signal has returned.
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        if (descriptor >= 0 && !notifier) {
            notifier = std::make_unique<QSocketNotifier>(descriptor, type);
            connect(notifier.get(), &QSocketNotifier::activated, this, handler);
        }
    };
    const int descriptor = source.descriptor();
    watch(readNotifier, source.wantsToRead() ? descriptor : -1, QSocketNotifier::Read,
          &EventLoopDriver::readable);
    watch(writeNotifier, source.wantsToWrite() ? descriptor : -1, QSocketNotifier::Write,
          &EventLoopDriver::writable);
    const TimePoint next = source.nextCall();
    if (next == TimePoint::max())
        timer.stop();
    else {
        // Rounded up so the timer never fires before next: 2.3 ms left waits 3 ms. A time already
        // past gives a negative wait, which is clamped to 0 so the timer fires at once.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - clock());
        timer.start(std::max(wait, std::chrono::milliseconds(0)));
    }
    emit called();
}

#include "moc_EventLoopDriver.cpp"
