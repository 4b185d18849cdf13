#include "reduction/bet_reduction.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace ql {
namespace {

ReductionFilters without(std::string_view dropped) {
    ReductionFilters filters;
    filters.odd = dropped.find("odd") == std::string_view::npos;
    filters.even = dropped.find("even") == std::string_view::npos;
    filters.leopard = dropped.find("leopard") == std::string_view::npos;
    filters.group3 = dropped.find("group3") == std::string_view::npos;
    filters.group6 = dropped.find("group6") == std::string_view::npos;
    return filters;
}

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
    EXPECT_EQ(all.text.size(), 100000u * 6 - 1);
    EXPECT_EQ(all.text.substr(0, 12), "00000 00001 ");
    EXPECT_EQ(all.text.substr(all.text.size() - 11), "99998 99999");

    const ReducedBets filtered = reduceBets("9876543210", 5, without("odd leopard"));
    EXPECT_EQ(filtered.count, 50000u - 5); // even bets without 00000, 22222, .. 88888
    EXPECT_EQ(filtered.text.substr(0, 11), "00002 00004");
    EXPECT_EQ(filtered.text.find("22222"), std::string::npos);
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
                if (stars == 5 && std::string_view(digits).size() > 4)
                    continue; // the expansion is checked at five positions elsewhere
                EXPECT_EQ(countReducedBets(digits, stars, without(dropped)),
                          reduceBets(digits, stars, without(dropped)).count)
                    << digits << " " << stars << " without " << dropped;
            }
    EXPECT_EQ(countReducedBets("0123456789", 5, {}), 100000u);
    EXPECT_EQ(countReducedBets("0123456789", 5, without("odd leopard")), 50000u - 5);
    EXPECT_EQ(countReducedBets(std::string(100, '7'), 5, {}), 10'000'000'000u);
    EXPECT_EQ(countReducedBets(std::string(100000, '7'), 5, {}), UINT64_MAX);
    EXPECT_GT(countReducedBets(std::string(40, '1'), 5, {}), kMaxReducedBets);
}

} // namespace
} // namespace ql
