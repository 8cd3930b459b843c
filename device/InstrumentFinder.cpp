/*
 * Opens each given path as its own session line and asks each for the identity, all within one
 * deadline of kAnswerTime from construction. The search ends on the first line whose query yields
 * an identity, or once no line is still opening or waiting. Open failures are gathered as reasons,
 * whether thrown at once or reported later by the line. end cancels the queries that are left and
 * calls the listener.
 */
#include "device/InstrumentFinder.h"

#include "device/PortError.h"

#include <algorithm>

InstrumentFinder::InstrumentFinder(const std::vector<std::string>& devicePaths,
                                   Clock::time_point now, const LineSettings& settings,
                                   FrameTrace trace)
    : deadline(now + kAnswerTime) {
    for (const std::string& path : devicePaths) {
        auto probe = std::make_unique<SessionLine>(trace);
        SessionLine& line = *probe;
        try {
            // The first callback runs when a network line has connected and asks it with the time
            // then left. The second records a later connect failure, which may end the search if
            // no other line is outstanding.
            line.open(path, settings,
                      {[this, &line] { ask(line, Clock::now()); },
                       [this](const PortError& error) {
                           passedOver_.push_back(error.reason());
                           endWhenAllAnswered();
                       }});
        } catch (const PortError& error) {
            passedOver_.push_back(error.reason());
            continue;
        }
        probes.push_back(std::move(probe));
    }
    if (probes.empty()) {
        // No listener can be set yet; onEnded calls it at once because ended is already set.
        end();
        return;
    }
    // Lines still connecting are skipped here; their connect callback asks them.
    for (const std::unique_ptr<SessionLine>& probe : probes)
        if (!probe->port().opening())
            ask(*probe, now);
}

std::vector<SessionLine*> InstrumentFinder::lines() {
    std::vector<SessionLine*> driven;
    for (const std::unique_ptr<SessionLine>& probe : probes)
        driven.push_back(probe.get());
    return driven;
}

void InstrumentFinder::onEnded(std::function<void()> listener) {
    endedListener = std::move(listener);
    if (ended && endedListener)
        endedListener();
}

void InstrumentFinder::ask(SessionLine& line, Clock::time_point now) {
    // Rounded up, so a sliver of time left still gives a nonzero wait. Past the deadline the wait
    // clamps to zero: the query still sends one request and gives up at its next timePassed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    line.session().askIdentity(now, std::max(left, std::chrono::milliseconds(0)),
                               [this, &line] { answered(line); });
    line.flush();
}

void InstrumentFinder::answered(SessionLine& line) {
    if (ended)
        return;
    if (const std::optional<DeviceIdentity> identity = line.session().identity()) {
        found_ = Found{line.port().devicePath(), *identity};
        end();
        return;
    }
    endWhenAllAnswered();
}

void InstrumentFinder::endWhenAllAnswered() {
    if (ended || std::ranges::any_of(probes, [](const std::unique_ptr<SessionLine>& probe) {
            return probe->port().opening() || probe->session().identityPending();
        }))
        return;
    end();
}

void InstrumentFinder::end() {
    ended = true;
    // The other ports are asked no more; they close when the finder goes.
    for (const std::unique_ptr<SessionLine>& probe : probes)
        probe->session().cancelIdentity();
    if (endedListener)
        endedListener();
}
