/*
 * Tests conformance, which takes instrument histories, group changes and approvals and gives each
 * grouped instrument its group, status, matching version, current version and how far behind it
 * is. It also tests groupOf, which gives the group a serial is in. The helpers build an approval
 * for ward4 and an instrument 00001001 whose last row is a write, verify or compare made at a
 * given time.
 */
#include "record/Conformance.h"

#include <gtest/gtest.h>

namespace {

// The time 00001001 joins ward4 in the first test; each case's row time is placed relative to it.
constexpr std::int64_t kAssigned = 1'000'000;

Approval approved(int version, std::string digest) {
    Approval approval;
    approval.group = "ward4";
    approval.version = version;
    approval.setupSha256 = std::move(digest);
    return approval;
}

// Puts the row into the write, verify or compare slot that matches its action, and records that
// action and its time as the last row; any other action lands in compare.
InstrumentHistory instrumentWith(std::string_view action, std::string result, std::string digest,
                                 std::int64_t made) {
    TransferRow row;
    row.action = action;
    row.result = std::move(result);
    row.setupSha256 = std::move(digest);
    InstrumentHistory instrument{"00001001", {}, {}, {}, {}, action, made};
    auto& last = action == kActionWrite    ? instrument.write
                 : action == kActionVerify ? instrument.verify
                                           : instrument.compare;
    last = row;
    return instrument;
}

// The status follows from the last row since the instrument joined its group: its action, its
// result and which approved version, if any, its setup is.
TEST(ConformanceTest, TheLastRowSinceJoiningDecidesTheStatus) {
    struct Case {
        const char* name;
        std::string_view action;
        const char* result;
        const char* digest;
        std::int64_t made;
        ConformanceStatus status;
        std::optional<int> version;
    };
    // A row made exactly at kAssigned counts as made since joining, as the same-compare case
    // shows. One made one unit earlier leaves the status unknown.
    const Case cases[] = {
        {"verified current", kActionVerify, "ok", "v2", kAssigned + 1, ConformanceStatus::conforms,
         2},
        {"compared same", kActionCompare, "same", "v2", kAssigned, ConformanceStatus::conforms, 2},
        {"written earlier version", kActionWrite, "ok", "v1", kAssigned + 1,
         ConformanceStatus::outdated, 1},
        {"another setup",
         kActionWrite,
         "ok",
         "other",
         kAssigned + 1,
         ConformanceStatus::differs,
         {}},
        {"interrupted write",
         kActionWrite,
         "interrupted",
         "v2",
         kAssigned + 1,
         ConformanceStatus::differs,
         {}},
        {"failed write",
         kActionWrite,
         "failed",
         "v2",
         kAssigned + 1,
         ConformanceStatus::differs,
         {}},
        {"failed verify",
         kActionVerify,
         "failed",
         "v2",
         kAssigned + 1,
         ConformanceStatus::differs,
         {}},
        {"compare differs",
         kActionCompare,
         "differs",
         "v2",
         kAssigned + 1,
         ConformanceStatus::differs,
         {}},
        {"before joining",
         kActionVerify,
         "ok",
         "v2",
         kAssigned - 1,
         ConformanceStatus::unknown,
         {}},
    };
    // With two versions, v2 is current, so a row with v1 is outdated at version 1, and a digest
    // matching neither differs.
    const std::vector<Approval> approvals{approved(1, "v1"), approved(2, "v2")};
    const std::vector<GroupChange> changes{{"00001001", "ward4", false, kAssigned}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InstrumentConformance> found =
            conformance({instrumentWith(c.action, c.result, c.digest, c.made)}, changes, approvals);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].status, c.status);
        EXPECT_EQ(found[0].version, c.version);
        EXPECT_EQ(found[0].currentVersion, 2);
        // behind is set whenever the status is known, and only then.
        EXPECT_EQ(found[0].behind.has_value(), c.status != ConformanceStatus::unknown);
    }
}

// Membership is a history: the last group an instrument was put into, added again keeping the
// time it joined, removed only from the group it is in; under the number it holds now.
TEST(ConformanceTest, GroupsFollowTheChangesAndTheRenumbering) {
    // The history under its new serial 00002001, formerly 00001001, was last written at time 10
    // with a digest that no approval has.
    InstrumentHistory renumbered = instrumentWith(kActionWrite, "ok", "other", 10);
    renumbered.serial = "00002001";
    renumbered.formerSerials = {"00001001"};
    // 00001003 joins ward4 at 3. Its removal from ward5 at 5 is ignored because it is not in
    // ward5, and adding ward4 again at 6 keeps time 3. 00001002 ends in ward5, the last group it
    // was put into, and 00001004 is removed at 8.
    const std::vector<GroupChange> changes{
        {"00001001", "ward4", false, 1},  {"00001002", "ward4", false, 2},
        {"00001003", "ward4", false, 3},  {"00001002", "ward5", false, 4},
        {"00001003", "ward5", true, 5},   {"00001003", "ward4", false, 6},
        {"00002001", "ward4", false, 20}, {"00001004", "ward4", false, 7},
        {"00001004", "ward4", true, 8}};
    const std::vector<InstrumentConformance> found =
        conformance({renumbered}, changes, {approved(1, "v1")});
    std::vector<std::pair<std::string, std::string>> groups;
    for (const InstrumentConformance& instrument : found)
        groups.emplace_back(instrument.serial, instrument.group);
    // 00001001 has no entry of its own, since its changes count under 00002001. Its write at 10
    // comes after it joined at 1 under the old number, so the later add at 20 still leaves the
    // write counted and the status differs.
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, std::string>>{
                          {"00001003", "ward4"}, {"00002001", "ward4"}, {"00001002", "ward5"}}));
    // Put into its group again after its write, it still counts its write.
    EXPECT_EQ(found[1].status, ConformanceStatus::differs);
    // groupOf looks up by current serial through the renumbered history. Removal leaves 00001004
    // in no group.
    EXPECT_EQ(groupOf("00002001", {renumbered}, changes), "ward4");
    EXPECT_EQ(groupOf("00001004", {renumbered}, changes), std::nullopt);
}

TEST(ConformanceTest, AGroupWithoutApprovalIsUnknown) {
    // The digest matches ward4's approval, but the instrument is in ward9, which has none, so it
    // is unknown with current version 0.
    const std::vector<InstrumentConformance> found =
        conformance({instrumentWith(kActionWrite, "ok", "v1", 5)},
                    {{"00001001", "ward9", false, 1}}, {approved(1, "v1")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].status, ConformanceStatus::unknown);
    EXPECT_EQ(found[0].currentVersion, 0);
}

} // namespace
