/*
 * Decides, from the record's histories, group changes and approvals, which group each instrument
 * is in now and whether its last action since joining matches an approved setup. Group changes are
 * replayed in the order given, with every serial mapped to the number its instrument holds now.
 * For each member, the latest write, verify or compare is then compared by setup hash against the
 * group's approvals sorted by version. groupOf uses the same membership replay to answer for a
 * single serial.
 */
#include "record/Conformance.h"

#include <algorithm>
#include <map>

namespace {

// since is the time of the change that put the instrument into its group, compared against the
// instrument's latestMade.
struct Membership {
    std::string group;
    std::int64_t since = 0;
};

// The number each number an instrument held stands for now; the instrument holding a number now
// keeps it.
std::map<std::string, std::string> numbersNow(const std::vector<InstrumentHistory>& instruments) {
    // Current serials go in last, so they override a former serial of another instrument. Example:
    // A once held 100 and now holds 200, while B now holds 100; 100 maps to B.
    std::map<std::string, std::string> now;
    for (const InstrumentHistory& instrument : instruments)
        for (const std::string& former : instrument.formerSerials)
            now[former] = instrument.serial;
    for (const InstrumentHistory& instrument : instruments)
        now[instrument.serial] = instrument.serial;
    return now;
}

// Changes are applied in the order given. An add moves the instrument out of any other group. A
// removal from a group it is not in is ignored. Example: add to g at t1, add to g again at t2, add
// to h at t3 gives membership h since t3.
std::map<std::string, Membership> memberships(const std::vector<InstrumentHistory>& instruments,
                                              const std::vector<GroupChange>& changes) {
    const std::map<std::string, std::string> now = numbersNow(instruments);
    std::map<std::string, Membership> members;
    for (const GroupChange& change : changes) {
        const auto found = now.find(change.serial);
        const std::string& serial = found != now.end() ? found->second : change.serial;
        const auto member = members.find(serial);
        const bool inGroup = member != members.end() && member->second.group == change.group;
        // Added again to its group, it keeps the time it joined.
        if (!change.removed && !inGroup)
            members[serial] = {change.group, change.changed};
        else if (change.removed && inGroup)
            members.erase(member);
    }
    return members;
}

// A compare counts as successful when it found the same setup; any other action needs an ok
// result.
bool succeeded(const TransferRow& row) {
    return row.action == kActionCompare ? row.result == kResultSame : row.result == kResultOk;
}

// versions arrive sorted by version, so back() is the highest. An instrument with no history, or
// whose latest action predates joining, stays unknown with no row behind it.
InstrumentConformance statusOf(std::string serial, const Membership& member,
                               const InstrumentHistory* instrument,
                               const std::vector<const Approval*>& versions) {
    InstrumentConformance found{std::move(serial),
                                member.group,
                                ConformanceStatus::unknown,
                                {},
                                versions.empty() ? 0 : versions.back()->version,
                                {}};
    if (instrument == nullptr || instrument->latestMade < member.since)
        return found;
    const std::optional<TransferRow>& latest =
        instrument->latestAction == kActionWrite    ? instrument->write
        : instrument->latestAction == kActionVerify ? instrument->verify
                                                    : instrument->compare;
    found.behind = latest;
    // Without approvals the status stays unknown, though the row is kept.
    if (versions.empty())
        return found;
    // The search runs from newest to oldest, so a setup approved in several versions counts as the
    // highest. Example: approvals v1, v2, v3, and a successful write whose hash matches v2 gives
    // version 2, outdated.
    const auto held =
        std::ranges::find_if(versions.rbegin(), versions.rend(), [&](const Approval* a) {
            return a->setupSha256 == latest->setupSha256;
        });
    if (!succeeded(*latest) || held == versions.rend()) {
        found.status = ConformanceStatus::differs;
        return found;
    }
    found.version = (*held)->version;
    found.status = found.version == found.currentVersion ? ConformanceStatus::conforms
                                                         : ConformanceStatus::outdated;
    return found;
}

} // namespace

// Any value outside the three named ones reads as "unknown".
std::string_view statusName(ConformanceStatus status) {
    switch (status) {
    case ConformanceStatus::conforms:
        return "conforms";
    case ConformanceStatus::outdated:
        return "outdated";
    case ConformanceStatus::differs:
        return "differs";
    case ConformanceStatus::unknown:
        break;
    }
    return "unknown";
}

// operator[] on versions gives a group without approvals an empty list, which statusOf reports as
// unknown. Members come out of the map in serial order, and the stable sort by group keeps that
// order within each group.
std::vector<InstrumentConformance> conformance(const std::vector<InstrumentHistory>& instruments,
                                               const std::vector<GroupChange>& changes,
                                               const std::vector<Approval>& approvals) {
    std::map<std::string, std::vector<const Approval*>> versions;
    for (const Approval& approval : approvals)
        versions[approval.group].push_back(&approval);
    for (auto& [group, list] : versions)
        std::ranges::sort(list, {}, &Approval::version);
    std::vector<InstrumentConformance> found;
    for (const auto& [serial, member] : memberships(instruments, changes)) {
        const auto instrument = std::ranges::find(instruments, serial, &InstrumentHistory::serial);
        found.push_back(statusOf(serial, member,
                                 instrument != instruments.end() ? &*instrument : nullptr,
                                 versions[member.group]));
    }
    std::ranges::stable_sort(found, {}, &InstrumentConformance::group);
    return found;
}

// Looks serial up among the membership keys, which are current numbers, or a change's own number
// when no instrument is known to have held it.
std::optional<std::string> groupOf(const std::string& serial,
                                   const std::vector<InstrumentHistory>& instruments,
                                   const std::vector<GroupChange>& changes) {
    const std::map<std::string, Membership> members = memberships(instruments, changes);
    const auto member = members.find(serial);
    return member != members.end() ? std::optional(member->second.group) : std::nullopt;
}
