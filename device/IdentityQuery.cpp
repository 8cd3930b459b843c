/*
 * Runs one identity request cycle for a driver that calls it. start sends a request and fixes the
 * deadline. timePassed repeats the request every kIdentityRepeat or gives up at the deadline.
 * frameArrived takes the first frame as the answer, and nextCall reports the earlier of the two
 * times.
 */
#include "device/IdentityQuery.h"

#include "device/IdentityRequest.h"
#include "device/SerialLink.h"
#include "device/SessionTiming.h"

#include <array>

void IdentityQuery::start(TimePoint now, std::chrono::milliseconds wait) {
    identity_.reset();
    gaveUp = false;
    started = true;
    deadline = now + wait;
    ask(now);
}

void IdentityQuery::frameArrived(TimePoint now) {
    std::array<std::uint8_t, kFrameBufferSize> frame{};
    if (!started || finished() || !link.takeFrame(frame))
        return;
    // Every request here asks the same, so an answer to any of them will do.
    owed.answer(now);
    identity_ = identityFromReply(frame);
}

void IdentityQuery::timePassed(TimePoint now) {
    if (!started || finished())
        return;
    if (now >= deadline)
        gaveUp = true;
    else if (now >= lastRequest_ + SessionTiming::kIdentityRepeat)
        ask(now);
}

IdentityQuery::TimePoint IdentityQuery::nextCall() const {
    if (!started || finished())
        return TimePoint::max();
    return std::min(deadline, lastRequest_ + SessionTiming::kIdentityRepeat);
}

void IdentityQuery::ask(TimePoint now) {
    // Earlier input is dropped before each request, so a frame taken later came in after it.
    link.clearInput();
    sendIdentityRequest(link);
    owed.asked(now);
    lastRequest_ = now;
}
