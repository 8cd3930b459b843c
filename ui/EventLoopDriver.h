#pragma once

#include "setup/Pollable.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

// Drives a source (an instrument's line, a connection to the department's record) from the
// window's event loop: socket notifiers say when its descriptor is ready for what it wants, one
// timer wakes it when its next call is due. Reads a clock of its own choosing, so that tests can
// move time on.
class EventLoopDriver : public QObject {
    Q_OBJECT
public:
    using TimePoint = Pollable::TimePoint;
    using Clock = std::function<TimePoint()>;

    // clock: the steady clock unless given.
    EventLoopDriver(Pollable& source, QObject* parent, Clock clock = {});

    TimePoint now() const { return clock(); }
    // Does what is due by now and waits again for what the source needs next; call after
    // anything that changes what the source waits for (a port opened or closed, an operation or
    // the poll started, a question asked).
    void wake();

signals:
    // The source was told something: it may have news.
    void called();

private:
    void readable();
    void writable();
    // Waits for what the source needs next.
    void waitAgain();

    Pollable& source;
    Clock clock;
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    QTimer timer;
};
