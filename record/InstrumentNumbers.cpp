/*
 * Follows which instrument holds each serial number as renumbering writes move numbers between
 * instruments. add is called for each renumbering write, in the order the rows were made. It
 * counts positions from 1 and updates two tables together: for each number, a timeline of
 * stretches saying who holds it from which position, and for each followed instrument, its spans
 * of numbers. The queries look up a number's stretches by position, or take its last one. They
 * answer with a followed instrument's index or, for a stretch that no followed instrument held,
 * the span itself.
 */
#include "record/InstrumentNumbers.h"

#include <algorithm>

bool isRenumbering(std::string_view action, std::string_view serialBefore,
                   std::string_view serialAfter) {
    // Both numbers must be known and must differ; a write that keeps its number, or that has
    // either number unknown, moves nothing.
    return action == kActionWrite && !serialBefore.empty() && !serialAfter.empty() &&
           serialBefore != serialAfter;
}

bool isRenumbering(const TransferRow& row) {
    return isRenumbering(row.action, row.serialBefore, row.serialAfter);
}

std::string_view rowNumber(std::string_view serialBefore, std::string_view serialAfter) {
    return serialAfter.empty() ? serialBefore : serialAfter;
}

// For example, the first add("A", "B") follows instrument 0 with the spans A from 0 to 1 and B
// from 1 on. A's stretches become "from 0, held by 0" and "from 1, given up by 0"; B's become
// "from 0, unfollowed" and "from 1, held by 0".
void Renumbering::add(const std::string& before, const std::string& after) {
    const std::size_t position = ++count_;
    // References into the map stay valid as it grows.
    Timeline& from = timelines[before];
    std::vector<Stretch>& given = from.stretches;
    std::size_t mover = 0;
    if (!from.alsoShowing.empty()) {
        // Its rows under before already ended when another instrument was given the number.
        mover = from.alsoShowing.front();
        from.alsoShowing.pop_front();
    } else {
        if (!given.empty() && given.back().holder) {
            mover = *given.back().holder;
        } else {
            // An instrument that held before without a renumbering write giving it: followed
            // from here on, its rows under before since nobody known held it its own.
            mover = followed_.size();
            const std::size_t since = given.empty() ? 0 : given.back().from;
            followed_.push_back({{before, since, std::nullopt}});
            if (given.empty())
                given.push_back({0, mover, std::nullopt});
            else
                given.back().holder = mover;
        }
        // The mover's span under before ends at this position, and from this position on before is
        // given up by it.
        followed_[mover].back().to = position;
        given.push_back({position, std::nullopt, mover});
    }

    Timeline& to = timelines[after];
    std::vector<Stretch>& taken = to.stretches;
    if (taken.empty()) {
        // Its rows before belong to whichever instrument held it unfollowed.
        taken.push_back({0, std::nullopt, std::nullopt});
    } else if (const std::optional<std::size_t> holder = taken.back().holder) {
        // Two instruments now show the number: the one that had it keeps its rows until now.
        followed_[*holder].back().to = position;
        to.alsoShowing.push_back(*holder);
    } else if (const std::optional<std::size_t> old = taken.back().givenUpBy) {
        // Given again: its rows since it was given up are still the old holder's.
        Stretch& since = taken.back();
        since.holder = old;
        // The old holder's span of after that ended where this stretch began now runs to this
        // position.
        for (NumberSpan& span : followed_[*old])
            if (span.number == after && span.to == since.from)
                span.to = position;
    }
    taken.push_back({position, mover, std::nullopt});
    followed_[mover].push_back({after, position, std::nullopt});
}

const std::vector<Renumbering::Stretch>* Renumbering::timeline(const std::string& number) const {
    const auto found = timelines.find(number);
    return found == timelines.end() ? nullptr : &found->second.stretches;
}

std::optional<std::size_t> Renumbering::stretchEnd(const std::vector<Stretch>& stretches,
                                                   std::size_t at) {
    return at + 1 < stretches.size() ? std::optional(stretches[at + 1].from) : std::nullopt;
}

NumberOwner Renumbering::ownerAt(const std::string& number, std::size_t position) const {
    const std::vector<Stretch>* stretches = timeline(number);
    if (stretches == nullptr)
        return {std::nullopt, {number, 0, std::nullopt}};
    // The first stretch of every timeline starts at 0, so the stretch before the first one
    // starting after position always exists. For example, stretches starting at 0, 1 and 4 with
    // position 3 give the stretch at index 1.
    const auto after = std::ranges::upper_bound(*stretches, position, {}, &Stretch::from);
    const std::size_t at = static_cast<std::size_t>(after - stretches->begin()) - 1;
    const Stretch& stretch = (*stretches)[at];
    if (stretch.holder)
        return {stretch.holder, {}};
    return {std::nullopt, {number, stretch.from, stretchEnd(*stretches, at)}};
}

NumberOwner Renumbering::ownerNow(const std::string& number,
                                  std::optional<std::size_t> lastRow) const {
    const std::vector<Stretch>* stretches = timeline(number);
    if (stretches == nullptr)
        return {std::nullopt, {number, 0, std::nullopt}};
    const Stretch& last = stretches->back();
    if (last.holder)
        return {last.holder, {}};
    // An unfollowed last stretch with a row at or after its start means an instrument never
    // followed still shows the number. Without such a row, the number goes to the instrument that
    // gave it up.
    if (lastRow && *lastRow >= last.from)
        return {std::nullopt, {number, last.from, std::nullopt}};
    return {last.givenUpBy, {}};
}

std::vector<NumberSpan> Renumbering::spans(const NumberOwner& owner) const {
    if (owner.followed)
        return followed_[*owner.followed];
    return {owner.span};
}

std::vector<NumberSpan> Renumbering::unfollowedSpans(const std::string& number) const {
    const std::vector<Stretch>* stretches = timeline(number);
    if (stretches == nullptr)
        return {{number, 0, std::nullopt}};
    std::vector<NumberSpan> spans;
    // Takes each stretch that no followed instrument held, bounded by the start of the next
    // stretch.
    for (std::size_t at = 0; at < stretches->size(); ++at)
        if (!(*stretches)[at].holder)
            spans.push_back({number, (*stretches)[at].from, stretchEnd(*stretches, at)});
    return spans;
}
