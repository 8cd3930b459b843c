#pragma once

#include "setup/Pollable.h"

#include <functional>
#include <span>

// Drives sources from poll(2): waits until a descriptor is ready for what its source wants or a
// source's next call is due, tells the sources, and returns as soon as done() holds or deadline
// has passed. done() is asked after every round, so a loop with nothing pending still looks at
// it once a second.
void pollUntil(std::span<Pollable* const> sources, const std::function<bool()>& done,
               Pollable::TimePoint deadline = Pollable::TimePoint::max());
