#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

// The requests on one line whose answers are still owed, oldest first. The instrument answers
// in the order it was asked, so a frame answers the oldest request still owed: an instrument that
// answers late, after a request was asked again, answers the earlier one first, and that answer
// is never taken for the next request's. An answer is owed for one attempt's time.
class OwedAnswers {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A request by the order it was sent in.
    using Ticket = std::uint64_t;

    // A request left now; its answer is owed from now on.
    Ticket asked(TimePoint now);
    // The request a frame arriving now answers, which is owed no more; none when no answer is
    // owed (a frame nobody asked for, or one later than an attempt's time).
    std::optional<Ticket> answer(TimePoint now);
    // The line started anew: nothing is owed.
    void clear() { owed.clear(); }

private:
    struct Owed {
        Ticket ticket;
        TimePoint sentAt;
    };
    void forgetLapsed(TimePoint now);

    std::deque<Owed> owed;
    Ticket nextTicket = 0;
};
