/*
 * Tickets queue in the order they were sent. answer() first drops the requests whose time has
 * lapsed, then takes the oldest one still owed.
 */
#include "device/OwedAnswers.h"

#include "device/SessionTiming.h"

OwedAnswers::Ticket OwedAnswers::asked(TimePoint now) {
    owed.push_back({nextTicket, now});
    return nextTicket++;
}

std::optional<OwedAnswers::Ticket> OwedAnswers::answer(TimePoint now) {
    forgetLapsed(now);
    if (owed.empty())
        return std::nullopt;
    const Ticket answered = owed.front().ticket;
    owed.pop_front();
    return answered;
}

void OwedAnswers::forgetLapsed(TimePoint now) {
    // As long as now is passed in rising order, lapsed entries gather at the front; one exactly
    // kReplyTimeout old is dropped.
    while (!owed.empty() && now >= owed.front().sentAt + SessionTiming::kReplyTimeout)
        owed.pop_front();
}
