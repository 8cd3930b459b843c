/*
 * Shares one link among the periodic identification poll, an identity query and a transfer, so
 * that only one of them talks at a time. While a transfer runs or a query is pending, the poll
 * skips its ticks. An arriving frame goes to the transfer first, then to the query, and otherwise
 * waits for the poll. owed counts requests still awaiting an answer and is cleared with the link
 * whenever the line opens or ends. Each completion listener is taken out before it runs, so it
 * fires once.
 */
#include "device/InstrumentSession.h"

#include "device/SessionTiming.h"

#include <algorithm>
#include <utility>

InstrumentSession::InstrumentSession(FrameTrace trace)
    : link(trace)
    , poll(link, state) {}

void InstrumentSession::lineOpened() {
    resetLink();
    open = true;
    lineHungUp_ = false;
    pollAnswerOwed = false;
}

void InstrumentSession::lineClosed() {
    open = false;
    lineHungUp_ = false;
    lineEnded(TransferFailure::Cause::LineClosed);
}

void InstrumentSession::lineHungUp() {
    lineHungUp_ = true;
    lineEnded(TransferFailure::Cause::LineHungUp);
}

void InstrumentSession::lineEnded(TransferFailure::Cause cause) {
    // Nothing will go out or come in on this line again; what is under way would only run into
    // its time-outs.
    pollAnswerOwed = false;
    resetLink();
    if (transfer)
        transfer->lineEnded(cause);
    if (query)
        query->giveUp();
    // Both checks run, so the listener of whichever exchange just ended is called now rather than
    // at a later timePassed.
    endTransferIfFinished();
    endQueryIfFinished();
}

void InstrumentSession::setMinimumSpacing(std::chrono::milliseconds spacing) {
    // A negative spacing becomes zero, and one above kLongestMinimumSpacing is capped.
    minimumSpacing =
        std::clamp(spacing, std::chrono::milliseconds(0), SessionTiming::kLongestMinimumSpacing);
}

void InstrumentSession::bytesArrived(std::span<const std::uint8_t> bytes, TimePoint now) {
    lastCall = now;
    if (!lineUsable())
        return;
    while (!bytes.empty()) {
        // receive returns how many bytes the link took; each completed frame is handed on and the
        // rest is offered again.
        const std::size_t held = link.receive(bytes);
        bytes = bytes.subspan(held);
        if (link.hasFrame())
            frameArrived(now);
        // A frame left waiting for the poll's tick, with the receiver full behind it: the rest is
        // nothing anyone asked for.
        if (held == 0)
            return;
    }
}

void InstrumentSession::frameArrived(TimePoint now) {
    // Any complete frame clears the poll's owed answer, so a transfer started afterwards does not
    // wait for it.
    pollAnswerOwed = false;
    if (transferRunning()) {
        transfer->frameArrived(now);
        endTransferIfFinished();
    } else if (identityPending()) {
        query->frameArrived(now);
        endQueryIfFinished();
    } else {
        // The frame waits for the poll's next tick, which looks at it; it answered the oldest
        // request still owed.
        owed.answer(now);
    }
}

void InstrumentSession::resetLink() {
    link.reset();
    owed.clear();
}

void InstrumentSession::timePassed(TimePoint now) {
    lastCall = now;
    if (transferRunning()) {
        transfer->timePassed(now);
        endTransferIfFinished();
    }
    if (identityPending()) {
        query->timePassed(now);
        endQueryIfFinished();
    }
    pollIfDue(now);
    // The poll ticks even without a usable line; resetting afterwards drops any request it put on
    // the link.
    if (!lineUsable())
        resetLink();
}

InstrumentSession::TimePoint InstrumentSession::nextCall() const {
    TimePoint next = polling && pollHolds == 0 ? nextPoll : TimePoint::max();
    if (transferRunning())
        next = std::min(next, transfer->nextCall());
    if (identityPending())
        next = std::min(next, query->nextCall());
    return next;
}

void InstrumentSession::startPolling(TimePoint now, PollReport report) {
    pollReport = std::move(report);
    polling = true;
    nextPoll = now + SessionTiming::kPollPeriod;
}

void InstrumentSession::releasePoll(TimePoint now) {
    if (pollHolds > 0 && --pollHolds == 0)
        nextPoll = now + SessionTiming::kPollPeriod;
}

void InstrumentSession::pollIfDue(TimePoint now) {
    if (!polling || pollHolds > 0 || now < nextPoll)
        return;
    // A tick a little late keeps the cadence; a driver held up past the next tick as well
    // catches up with this one tick and the next a whole period later, so that its answer has
    // time to come.
    nextPoll += SessionTiming::kPollPeriod;
    // With a one-second period, say, nextPoll 10.0 and now 12.3: the step gives 11.0, which is not
    // after now, so the next tick is 13.3. At now 10.2 it stays 11.0.
    if (nextPoll <= now)
        nextPoll = now + SessionTiming::kPollPeriod;
    // The cadence advances even while busy, so ticks during a transfer or query are skipped rather
    // than made up later.
    if (busy())
        return;
    const IdentificationPoll::Outcome outcome = poll.tick();
    lastPollRequest = now;
    // Only a usable line can bring an answer, so only then is the request counted as owed.
    pollAnswerOwed = lineUsable();
    if (pollAnswerOwed)
        owed.asked(now);
    if (pollReport)
        pollReport(outcome);
}

void InstrumentSession::askIdentity(TimePoint now, std::chrono::milliseconds wait,
                                    std::function<void()> answered) {
    lastCall = now;
    queryEnded = std::move(answered);
    query.emplace(link, owed);
    query->start(now, wait);
    // On an unusable line the query is given up at once, so answered runs before this returns.
    if (!lineUsable())
        query->giveUp();
    endQueryIfFinished();
}

void InstrumentSession::cancelIdentity() {
    if (!identityPending())
        return;
    query->giveUp();
    queryEnded = {};
}

void InstrumentSession::endQueryIfFinished() {
    if (!query || !query->finished() || !queryEnded)
        return;
    const std::function<void()> ended = std::exchange(queryEnded, {});
    ended();
}

std::optional<DeviceIdentity> InstrumentSession::identity() const {
    return query ? query->identity() : std::nullopt;
}

InstrumentSession::TimePoint InstrumentSession::lastIdentityRequest() const {
    return query ? std::max(lastPollRequest, query->lastRequest()) : lastPollRequest;
}

void InstrumentSession::startTransfer(SetupRecord& record, DeviceInfo& info, Direction direction,
                                      TimePoint now, TransferEvents events) {
    lastCall = now;
    transferEnded = std::move(events.ended);
    transfer.emplace(link, owed, record, info, direction, std::move(events.progress),
                     minimumSpacing);
    const bool identityAnswerOwed = pollAnswerOwed || identityPending();
    // If the poll's request went out at t with no frame since, the transfer's first request waits
    // until t plus kIdentityAnswerWait. Otherwise it may go at once.
    transfer->start(identityAnswerOwed ? lastIdentityRequest() + SessionTiming::kIdentityAnswerWait
                                       : now);
    if (!lineUsable())
        transfer->lineEnded(open ? TransferFailure::Cause::LineHungUp
                                 : TransferFailure::Cause::LineClosed);
    else
        transfer->timePassed(now);
    endTransferIfFinished();
}

void InstrumentSession::cancelTransfer() {
    if (!transferRunning())
        return;
    transfer->cancel();
    endTransferIfFinished();
}

void InstrumentSession::endTransferIfFinished() {
    if (!transfer || !transfer->finished() || !transferEnded)
        return;
    // The listener may start the next transfer, which sets its own.
    const std::function<void()> ended = std::exchange(transferEnded, {});
    ended();
}

InstrumentSession::Result InstrumentSession::transferResult() const {
    return transfer ? transfer->result() : Result::Cancelled;
}

std::optional<TransferFailure> InstrumentSession::transferFailure() const {
    return transfer ? transfer->failure() : std::nullopt;
}
