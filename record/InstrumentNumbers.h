#pragma once

#include "record/TransferRow.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// An instrument's serial numbers over time. A write whose serial number after is known and
// differs from the one before renumbers the instrument; followed in the order the rows were made,
// these writes chain each instrument's numbers. A row's place among them is its position: how
// many renumbering writes were made up to and including it, so that a renumbering write counts
// under the number it gave.

// The write renumbers the instrument. A write that left the identity unknown does not.
bool isRenumbering(const TransferRow& row);
bool isRenumbering(std::string_view action, std::string_view serialBefore,
                   std::string_view serialAfter);

// The number a row counts under: the one the instrument held after the transfer, or before it
// when the transfer left that unknown.
std::string_view rowNumber(std::string_view serialBefore, std::string_view serialAfter);

// The rows of one number from position from on, up to position to (excluded; none: to this day).
struct NumberSpan {
    std::string number;
    std::size_t from = 0;
    std::optional<std::size_t> to;
    bool operator==(const NumberSpan&) const = default;
};

// Whose rows: an instrument that renumbering writes followed (its index in instruments()), or
// one that none touched while it held the number, known by its span.
struct NumberOwner {
    std::optional<std::size_t> followed;
    NumberSpan span; // when not followed
    bool operator==(const NumberOwner&) const = default;
};

class Renumbering {
public:
    // The next renumbering write, in the order the rows were made: before's holder holds after
    // from then on.
    void add(const std::string& before, const std::string& after);
    // How many were added: the position of the last.
    std::size_t count() const { return count_; }

    // Each followed instrument's numbers, oldest first; the last is the one it holds now, or
    // held when another instrument was given it.
    const std::vector<std::vector<NumberSpan>>& followed() const { return followed_; }

    // Whose rows of number at position are.
    NumberOwner ownerAt(const std::string& number, std::size_t position) const;
    // The instrument that holds number now or held it last: an instrument never followed that
    // still shows it when a row of it was made after its last holder gave it up (lastRow, the
    // position of the number's last row), else that holder.
    NumberOwner ownerNow(const std::string& number, std::optional<std::size_t> lastRow) const;
    // The owner's rows: the spans of its numbers, oldest first.
    std::vector<NumberSpan> spans(const NumberOwner& owner) const;
    // The spans of number whose rows belong to instruments never followed.
    std::vector<NumberSpan> unfollowedSpans(const std::string& number) const;

private:
    // From a position on, until the next stretch: who holds the number.
    struct Stretch {
        std::size_t from = 0;
        std::optional<std::size_t> holder;
        // Given up by this followed instrument; nobody known holds it since.
        std::optional<std::size_t> givenUpBy;
    };
    struct Timeline {
        std::vector<Stretch> stretches;
        // Instruments that still show the number after another was given it, oldest first: the
        // next write that renumbers from it renumbers them first, as a batch stepping every
        // instrument's number does.
        std::deque<std::size_t> alsoShowing;
    };
    const std::vector<Stretch>* timeline(const std::string& number) const;
    static std::optional<std::size_t> stretchEnd(const std::vector<Stretch>& stretches,
                                                 std::size_t at);

    std::size_t count_ = 0;
    std::vector<std::vector<NumberSpan>> followed_;
    std::unordered_map<std::string, Timeline> timelines;
};
