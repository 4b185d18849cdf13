/*
 * Checks reduceBets and countReducedBets on a digit set that is sorted and expanded into every bet
 * of `stars` positions, one digit per position. The bets are then kept or dropped by the parity of
 * the last digit, by the 豹子 rule (all positions equal) and, at three positions only, by the
 * group3/group6 rule, and joined with single spaces. Fixed tables pin exact texts and counts. A
 * plain reference expansion is compared with both functions on random inputs. Inputs whose bet
 * count passes kMaxReducedBets show that the count is still given, saturating at UINT64_MAX, while
 * the text stays empty.
 */
#include "reduction/bet_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace ql {
namespace {

// Each filter stays ticked unless its name appears in `dropped`, so "odd leopard" unticks two
// boxes.
ReductionFilters without(std::string_view dropped) {
    ReductionFilters filters;
    filters.odd = dropped.find("odd") == std::string_view::npos;
    filters.even = dropped.find("even") == std::string_view::npos;
    filters.leopard = dropped.find("leopard") == std::string_view::npos;
    filters.group3 = dropped.find("group3") == std::string_view::npos;
    filters.group6 = dropped.find("group6") == std::string_view::npos;
    return filters;
}

// For example, "135" at two positions gives 3×3 = 9 bets; dropping 豹子 removes 11, 33 and 55 and
// leaves 6. "12" at three positions without group3 gives nothing, because every bet from two
// digits repeats one.
TEST(ReduceBets, ExpandsAndFilters) {
    const struct {
        const char* digits;
        int stars;
        const char* dropped; // the unticked filter boxes
        const char* bets;
        std::size_t count;
    } cases[] = {
        {"135", 2, "", "11 13 15 31 33 35 51 53 55", 9},
        {"135", 2, "even", "11 13 15 31 33 35 51 53 55", 9},
        {"135", 2, "leopard", "13 15 31 35 51 53", 6},
        {"531", 2, "leopard", "13 15 31 35 51 53", 6}, // sorted before expanding
        {"12", 3, "group3", "", 0},
        {"12", 3, "group6", "111 112 121 122 211 212 221 222", 8},
        {"123", 3, "group3", "123 132 213 231 312 321", 6},
        {"123", 3, "leopard",
         "112 113 121 122 123 131 132 133 211 212 213 221 223 231 232 233 311 312 313 "
         "321 322 323 331 332",
         24},
        {"5", 5, "", "55555", 1},
        {"5", 5, "odd", "", 0},
        {"5", 5, "leopard", "", 0},
        {"0123456789", 1, "odd", "0 2 4 6 8", 5},
        {"5", 1, "leopard", "5", 1}, // a single position has no 豹子
        {"0123456789", 1, "even", "1 3 5 7 9", 5},
        {"11", 2, "", "11 11 11 11", 4}, // a repeated digit is used again
        {"a1", 1, "", "0 1", 2},         // a non-digit reads as 0
        {"", 2, "", "", 0},
        {"12", 4, "odd leopard", "1112 1122 1212 1222 2112 2122 2212", 7},
        {"12", 0, "", "", 0},
        {"12", 6, "", "", 0},
    };
    for (const auto& c : cases) {
        const ReducedBets reduced = reduceBets(c.digits, c.stars, without(c.dropped));
        EXPECT_EQ(reduced.text, c.bets) << c.digits << " " << c.stars << " without " << c.dropped;
        EXPECT_EQ(reduced.count, c.count) << c.digits << " " << c.stars << " without " << c.dropped;
    }
}

TEST(ReduceBets, WorkingSetOrderDoesNotMatter) {
    EXPECT_EQ(reduceBets("12583", 3, {}).text, reduceBets("12358", 3, {}).text);
}

TEST(ReduceBets, TenDigitsAtFivePositions) {
    const ReducedBets all = reduceBets("0123456789", 5, {});
    ASSERT_EQ(all.count, 100000u);
    // Each bet is five characters plus one separator, except the last, which has no trailing
    // space.
    EXPECT_EQ(all.text.size(), 100000u * 6 - 1);
    EXPECT_EQ(all.text.substr(0, 12), "00000 00001 ");
    EXPECT_EQ(all.text.substr(all.text.size() - 11), "99998 99999");

    const ReducedBets filtered = reduceBets("9876543210", 5, without("odd leopard"));
    // Half the bets end in an even digit; of those, 00000, 22222, 44444, 66666 and 88888 are 豹子.
    EXPECT_EQ(filtered.count, 50000u - 5); // even bets without 00000, 22222, .. 88888
    EXPECT_EQ(filtered.text.substr(0, 11), "00002 00004");
    EXPECT_EQ(filtered.text.find("22222"), std::string::npos);
}

// The rule as written: every bet of array positions, first position outermost, then the filters.
ReducedBets expandEveryPosition(std::string_view digits, int stars, const ReductionFilters& filters) {
    std::string set;
    for (const char c : digits)
        set.push_back(c >= '0' && c <= '9' ? c : '0');
    std::sort(set.begin(), set.end());
    ReducedBets reduced;
    // One index into the sorted set per position, stepped like an odometer so the first position
    // changes slowest.
    std::vector<std::size_t> index(static_cast<std::size_t>(stars), 0);
    while (!set.empty()) {
        std::string bet;
        for (const std::size_t i : index)
            bet.push_back(set[i]);
        // Parity is judged by the last digit only.
        const bool odd = (bet.back() - '0') % 2 != 0;
        const bool allEqual = bet.find_first_not_of(bet[0]) == std::string::npos;
        // group3 and group6 apply only at three positions: a bet with any repeated digit is
        // group3, otherwise group6.
        const bool repeats = stars == 3 && (bet[0] == bet[1] || bet[0] == bet[2] || bet[1] == bet[2]);
        // The 豹子 rule needs at least two positions, so a single position is never dropped by it.
        if ((odd ? filters.odd : filters.even) && (stars < 2 || !allEqual || filters.leopard) &&
            (stars != 3 || (repeats ? filters.group3 : filters.group6))) {
            reduced.text += (reduced.count++ ? " " : "") + bet;
        }
        std::size_t position = index.size();
        // The last index steps first and carries leftwards when it wraps; for the set "12" at two
        // positions the indices run 00, 01, 10, 11. When the first position wraps too, every bet
        // has been made.
        while (position > 0 && ++index[position - 1] == set.size())
            index[--position] = 0;
        if (position == 0)
            break;
    }
    return reduced;
}

TEST(ReduceBets, RepeatedDigitsGiveTheBetsOfEveryArrayPositionInOrder) {
    std::mt19937 random(61);
    const char* const alphabet = "0123456789x";
    // At most 7 characters at 5 positions gives 7^5 = 16807 bets, well under the cap, so overCap
    // must stay false.
    for (int round = 0; round < 400; ++round) {
        std::string digits(std::uniform_int_distribution<std::size_t>(0, 7)(random), '0');
        for (char& c : digits)
            c = alphabet[std::uniform_int_distribution<int>(0, 10)(random)];
        const int stars = std::uniform_int_distribution<int>(1, 5)(random);
        ReductionFilters filters;
        // The five bits of the mask tick or untick the five filters independently, covering all 32
        // combinations.
        const unsigned mask = std::uniform_int_distribution<unsigned>(0, 31)(random);
        filters.odd = mask & 1;
        filters.even = mask & 2;
        filters.leopard = mask & 4;
        filters.group3 = mask & 8;
        filters.group6 = mask & 16;
        SCOPED_TRACE(digits + " at " + std::to_string(stars) + " stars, filters " + std::to_string(mask));
        const ReducedBets expected = expandEveryPosition(digits, stars, filters);
        const ReducedBets reduced = reduceBets(digits, stars, filters);
        ASSERT_EQ(reduced.text, expected.text);
        ASSERT_EQ(reduced.count, expected.count);
        ASSERT_FALSE(reduced.overCap);
        ASSERT_EQ(countReducedBets(digits, stars, filters), expected.count);
    }
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// With 3000 zeros and 2000 ones at two positions, keeping only odd last digits gives 5000 × 2000 =
// 10,000,000 bets, which is not over the cap. One more zero makes 5001 × 2000 = 10,002,000, which
// is over.
TEST(ReduceBets, MoreBetsThanTheCapAreCountedAndRefusedWithoutExpanding) {
    const struct {
        std::string digits;
        int stars;
        const char* dropped;
        std::uint64_t count;
        bool overCap;
    } cases[] = {
        {repeated("0123456789", 10), 5, "", 10'000'000'000ull, true}, // 100 digits: 100^5
        {repeated("0123456789", 10), 5, "odd", 5'000'000'000ull, true},
        {repeated("0123456789", 5), 5, "", 312'500'000ull, true},
        // Odd last digits only: 5000 digits of which 2000 odd give exactly the cap, one more over it.
        {repeated("0", 3000) + repeated("1", 2000), 2, "even", 10'000'000ull, false},
        {repeated("0", 3001) + repeated("1", 2000), 2, "even", 10'002'000ull, true},
        {repeated("1", 100), 5, "leopard", 0, false},              // 100^5 bets made, every one dropped
        {repeated("0123456789", 10'000), 5, "", UINT64_MAX, true}, // 10^25: as many as can be told
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.digits.size()) + " digits at " + std::to_string(c.stars) + " stars");
        EXPECT_EQ(countReducedBets(c.digits, c.stars, without(c.dropped)), c.count);
        const ReducedBets reduced = reduceBets(c.digits, c.stars, without(c.dropped));
        EXPECT_EQ(reduced.count, c.count);
        EXPECT_EQ(reduced.overCap, c.overCap);
        // Over the cap nothing is expanded. Otherwise the text holds count bets of `stars`
        // characters, joined by count − 1 spaces.
        if (c.overCap)
            EXPECT_TRUE(reduced.text.empty());
        else
            EXPECT_EQ(reduced.text.size(), c.count == 0 ? 0 : c.count * (c.stars + 1) - 1);
    }
}

// The count without expanding agrees with the expansion for every filter combination, repeated
// digits included, and saturates instead of wrapping around.
TEST(CountReducedBets, AgreesWithTheExpansion) {
    const char* digitTexts[] = {"", "5", "135", "12", "1223", "0123456789", "a1", "龙", "9900"};
    const char* droppedSets[] = {
        "", "odd", "even", "leopard", "group3", "group6", "odd leopard group6", "odd even"};
    for (const char* digits : digitTexts)
        for (int stars = 0; stars <= 6; ++stars)
            for (const char* dropped : droppedSets) {
                // Five positions of more than four digits would be costly to expand here; the
                // ten-digit count at five positions is checked right after.
                if (stars == 5 && std::string_view(digits).size() > 4)
                    continue; // the expansion is checked at five positions elsewhere
                EXPECT_EQ(countReducedBets(digits, stars, without(dropped)),
                          reduceBets(digits, stars, without(dropped)).count)
                    << digits << " " << stars << " without " << dropped;
            }
    EXPECT_EQ(countReducedBets("0123456789", 5, {}), 100000u);
    EXPECT_EQ(countReducedBets("0123456789", 5, without("odd leopard")), 50000u - 5);
    // 100^5 = 10^10 can be counted even though it is far past the cap. 100000^5 = 10^25 is past
    // the range of 64 bits, so it saturates.
    EXPECT_EQ(countReducedBets(std::string(100, '7'), 5, {}), 10'000'000'000u);
    EXPECT_EQ(countReducedBets(std::string(100000, '7'), 5, {}), UINT64_MAX);
    // 40^5 = 102,400,000 bets is enough to pass kMaxReducedBets.
    EXPECT_GT(countReducedBets(std::string(40, '1'), 5, {}), kMaxReducedBets);
}

} // namespace
} // namespace ql
