/*
 * Joins the session's poll and identity requests to the event loop: each request is given the
 * driver's current time and is followed by a wake of the driver. Each poll outcome updates the
 * reported identity before it is signalled, and a lost port is then reopened.
 */
#include "ui/InstrumentLink.h"

InstrumentLink::InstrumentLink(ProgramSettings& settings, FrameTrace trace,
                               EventLoopDriver::Clock clock, QObject* parent)
    : QObject(parent)
    , line_(trace)
    , driver_(new EventLoopDriver(line_, this, std::move(clock)))
    , connection_(settings, line_.port()) {}

void InstrumentLink::startPolling(std::chrono::milliseconds minimumSpacing) {
    session().setMinimumSpacing(minimumSpacing);
    session().startPolling(driver_->now(), [this](const IdentificationPoll::Outcome& outcome) {
        switch (outcome.event) {
        case IdentificationPoll::Event::InstrumentFound:
        case IdentificationPoll::Event::IdentityRefreshed:
            // Found and refreshed both carry the identity; an outcome with no event leaves the
            // last one in place.
            reported = outcome.identity;
            break;
        case IdentificationPoll::Event::InstrumentLost:
            reported.reset();
            break;
        case IdentificationPoll::Event::None:
            break;
        }
        // reported is set before the signal, so a slot that reads reportedIdentity sees this
        // outcome.
        emit polled(outcome);
        connection_.reopenIfLost();
    });
    driver_->wake();
}

void InstrumentLink::askIdentity(
    std::chrono::milliseconds wait,
    std::function<void(const std::optional<DeviceIdentity>& identity)> answered) {
    session().askIdentity(driver_->now(), wait, [this, answered = std::move(answered)] {
        answered(session().identity());
    });
    driver_->wake();
}

void InstrumentLink::stopAskingIdentity() {
    session().cancelIdentity();
    driver_->wake();
}

InstrumentLink::PollHold::PollHold(InstrumentLink& link)
    : link(link) {
    link.session().holdPoll();
}

InstrumentLink::PollHold::~PollHold() {
    // The poll is released at the driver's time now, so its next period counts from the end of the
    // hold.
    link.session().releasePoll(link.driver().now());
    link.driver().wake();
}

#include "moc_InstrumentLink.cpp"
