/*
 * Runs poll(2) rounds over Pollable sources. Each round first calls timePassed on every source and
 * checks done() and the deadline. It then waits until a descriptor is ready or the earliest
 * nextCall comes, and passes on what poll reported.
 */
#include "setup/PollLoop.h"

#include <algorithm>
#include <poll.h>
#include <vector>

namespace {

using Clock = Pollable::Clock;

// The longest single wait.
constexpr std::chrono::milliseconds kLongestWait{1000};

int waitMilliseconds(Clock::time_point next) {
    // Rounded up, so 0.3 ms left becomes 1 ms and the loop does not wake before the call is due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), kLongestWait).count());
}

} // namespace

void pollUntil(std::span<Pollable* const> sources, const std::function<bool()>& done,
               Pollable::TimePoint deadline) {
    std::vector<pollfd> watched(sources.size());
    while (true) {
        for (Pollable* source : sources)
            source->timePassed(Clock::now());
        if (done() || Clock::now() >= deadline)
            return;
        Clock::time_point next = deadline;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // A negative descriptor is left out by poll(2); one asked for nothing still reports
            // an error or a hang-up.
            const short events = static_cast<short>((sources[i]->wantsToRead() ? POLLIN : 0) |
                                                    (sources[i]->wantsToWrite() ? POLLOUT : 0));
            watched[i] = {sources[i]->descriptor(), events, 0};
            next = std::min(next, sources[i]->nextCall());
        }
        // A timeout or an interrupted poll goes straight to the next round, whose timePassed calls
        // do what has come due.
        if (::poll(watched.data(), watched.size(), waitMilliseconds(next)) <= 0)
            continue;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // Anything beyond POLLOUT, an error or a hang-up included, goes to readable().
            if ((watched[i].revents & ~POLLOUT) != 0)
                sources[i]->readable(Clock::now());
            else if (watched[i].revents != 0)
                sources[i]->writable(Clock::now());
        }
        if (done())
            return;
    }
}
