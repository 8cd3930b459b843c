#include "record/InstrumentNumbers.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Each followed instrument's numbers, oldest first, sorted by the number it holds now.
std::vector<std::vector<std::string>> numbersOf(const Renumbering& renumbering) {
    std::vector<std::vector<std::string>> instruments;
    for (const std::vector<NumberSpan>& spans : renumbering.followed()) {
        instruments.emplace_back();
        for (const NumberSpan& span : spans)
            instruments.back().push_back(span.number);
    }
    std::ranges::sort(instruments, {}, [](const auto& numbers) { return numbers.back(); });
    return instruments;
}

// --next-serial on three instruments numbered in a row: whichever order their writes end in,
// each instrument's chain is its own.
TEST(InstrumentNumbersTest, ABenchSteppedByOneIsFollowedWhateverOrderItsWritesEndIn) {
    const std::vector<std::pair<std::string, std::string>> steps{
        {"00002001", "00002002"}, {"00002002", "00002003"}, {"00002003", "00002004"}};
    std::vector<std::size_t> order{0, 1, 2};
    do {
        SCOPED_TRACE(::testing::PrintToString(order));
        Renumbering renumbering;
        for (const auto& [before, after] : {std::pair{"00001001", "00002001"},
                                            {"00001002", "00002002"},
                                            {"00001003", "00002003"}})
            renumbering.add(before, after);
        for (const std::size_t step : order)
            renumbering.add(steps[step].first, steps[step].second);
        EXPECT_EQ(numbersOf(renumbering),
                  (std::vector<std::vector<std::string>>{{"00001001", "00002001", "00002002"},
                                                         {"00001002", "00002002", "00002003"},
                                                         {"00001003", "00002003", "00002004"}}));
        // The rows of 00002002 from the last write on are the instrument that holds it now.
        const NumberOwner now = renumbering.ownerNow("00002002", std::nullopt);
        EXPECT_EQ(renumbering.ownerAt("00002002", renumbering.count()), now);
        EXPECT_EQ(renumbering.spans(now).front().number, "00001001");
    } while (std::ranges::next_permutation(order).found);
}

// A number given up and given again: its rows before belong to the old holder, those after to
// the new one, and while nobody is known to hold it, to an instrument never followed.
TEST(InstrumentNumbersTest, ANumberGivenAgainChangesHandsAtThatWrite) {
    Renumbering renumbering;
    renumbering.add("00000500", "00000600"); // position 1
    EXPECT_FALSE(renumbering.ownerAt("00000500", 1).followed);
    EXPECT_EQ(renumbering.ownerNow("00000500", 1).span, (NumberSpan{"00000500", 1, std::nullopt}));
    EXPECT_EQ(renumbering.ownerNow("00000500", 0).followed, std::optional<std::size_t>(0));
    renumbering.add("00000700", "00000500"); // position 2
    const NumberOwner old = renumbering.ownerAt("00000600", 2);
    EXPECT_EQ(renumbering.ownerAt("00000500", 0), old);
    EXPECT_EQ(renumbering.ownerAt("00000500", 1), old);
    EXPECT_EQ(renumbering.ownerAt("00000500", 2), renumbering.ownerAt("00000700", 0));
    EXPECT_NE(renumbering.ownerAt("00000500", 2), old);
    EXPECT_EQ(renumbering.spans(old),
              (std::vector<NumberSpan>{{"00000500", 0, 2}, {"00000600", 1, std::nullopt}}));
    EXPECT_EQ(renumbering.unfollowedSpans("00000600"),
              (std::vector<NumberSpan>{{"00000600", 0, 1}}));
    EXPECT_EQ(renumbering.unfollowedSpans("00000800"),
              (std::vector<NumberSpan>{{"00000800", 0, std::nullopt}}));
}

TEST(InstrumentNumbersTest, OnlyAWriteToAnotherKnownNumberRenumbers) {
    EXPECT_TRUE(isRenumbering("write", "00000001", "00000002"));
    EXPECT_FALSE(isRenumbering("write", "00000001", ""));
    EXPECT_FALSE(isRenumbering("write", "", "00000002"));
    EXPECT_FALSE(isRenumbering("write", "00000001", "00000001"));
    EXPECT_FALSE(isRenumbering("verify", "00000001", "00000002"));
    EXPECT_EQ(rowNumber("00000001", ""), "00000001");
    EXPECT_EQ(rowNumber("00000001", "00000002"), "00000002");
}

} // namespace
