/*
 * Tests the number reading and writing helpers and the tolerant comparisons against tables of
 * cases. readNumber takes the longest numeric prefix after leading blanks and gives 0 when there
 * is none. writeNumber and writeSingle write the shortest plain decimal text with no exponent, and
 * writeSingleTo writes the same text into a buffer of kSingleTextBytes. Rounding and truncation
 * are checked at halves, negatives and out-of-range values.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ql {
namespace {

// A dangling exponent, as in "1e" or "1e+", is left out of the prefix, so 1 is read; an
// overflowing exponent reads as HUGE_VAL and an underflowing one as 0.
TEST(ReadNumber, ReadsTheLongestNumericPrefix) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0},       {"abc", 0}, {"5", 5},       {"  12ab", 12},      {"-3.5x", -3.5},     {"+7", 7},
        {"1e3", 1000}, {"1e", 1},  {"1e+", 1},     {"2.5e-3z", 0.0025}, {".5", 0.5},         {"5.", 5},
        {".", 0},      {"-", 0},   {"1.2.3", 1.2}, {"007", 7},          {"1e400", HUGE_VAL}, {"1e-400", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(readNumber(c.text), c.expected) << c.text;
}

// Sums such as 0.1 + 0.2 come out as "0.3", so the text is the shortest that reads back to the
// same double rather than its full binary expansion.
TEST(WriteNumber, WholeNumbersHaveNoDecimalsAndOthersTheShortestPlainForm) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {5, "5"},
        {-5, "-5"},
        {0, "0"},
        {-0.0, "0"},
        {150, "150"},
        {10.5, "10.5"},
        {33.33, "33.33"},
        {1.14 * 100, "114"},
        {0.1 + 0.2, "0.3"},
        {1e-7, "0.0000001"},
        {1e20, "100000000000000000000"},
        {2.5e-8, "0.000000025"},
        {-0.75, "-0.75"},
        {123456.789, "123456.789"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeNumber(c.value), c.expected) << c.expected;
}

TEST(WriteSingle, ShortestFormThatReadsBackToTheSameFloat) {
    EXPECT_EQ(writeSingle(92.31f), "92.31");
    EXPECT_EQ(writeSingle(66.67f), "66.67");
    EXPECT_EQ(writeSingle(100.0f), "100");
    EXPECT_EQ(writeSingle(75.0f), "75");
}

// Written into a caller's buffer, the text is the same, with no trailing zeros and no "-0", and
// the longest floats fit the room it asks for.
TEST(WriteSingle, IntoABufferTheSameTextWithinItsRoom) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {0.5f, "0.5"},
        {1e10f, "10000000000"},
        {-2.25f, "-2.25"},
        {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
        {-std::numeric_limits<float>::max(), "-340282346638528859811704183484516925440"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {-std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        char buffer[kSingleTextBytes];
        char* end = writeSingleTo(buffer, c.value);
        EXPECT_EQ(std::string(buffer, end), c.expected);
        EXPECT_EQ(writeSingle(c.value), c.expected);
    }
}

// The margin is 1e-7: a difference of 5e-8 counts as equal, while 2e-7 is beyond it, so
// atLeast(1.0, 1.0000002) fails and greaterThan(1.0000002, 1.0) holds.
TEST(Tolerance, ComparisonsAllowOneTenMillionth) {
    EXPECT_TRUE(atLeast(1.0, 1.00000005));
    EXPECT_FALSE(atLeast(1.0, 1.0000002));
    EXPECT_FALSE(greaterThan(1.00000001, 1.0));
    EXPECT_TRUE(greaterThan(1.0000002, 1.0));
    EXPECT_TRUE(atMost(1.00000005, 1.0));
    EXPECT_FALSE(lessThan(0.99999999, 1.0));
}

// Halves go away from zero even where the stored binary value lies just below the half, as it does
// for 2.675 and 1.005, which give 2.68 and 1.01.
TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {2.5, 0, 3},        {-2.5, 0, -3},    {2.675, 2, 2.68}, {1.005, 2, 1.01},
        {66.666, 2, 66.67}, {0.125, 2, 0.13}, {1.14, 2, 1.14},  {-1.005, 2, -1.01},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(roundHalfAway(c.value, c.decimals), c.expected) << c.value;
}

TEST(TruncateToInteger, TruncatesTowardsZeroAndSaturates) {
    EXPECT_EQ(truncateToInteger(2.9), 2);
    EXPECT_EQ(truncateToInteger(-2.9), -2);
    EXPECT_EQ(truncateToInteger(1e30), std::numeric_limits<long long>::max());
    EXPECT_EQ(truncateToInteger(std::nan("")), 0);
}

} // namespace
} // namespace ql
