/*
 * Tests formula number text in both directions. writeFormulaNumber writes at most thirteen
 * significant digits. It switches to an exponent with a sign and three digits for these small
 * values from 0.00001 and for integers longer than thirteen digits. readFormulaNumber folds
 * full-width forms first and then reads a leading number, giving 0 when no number leads.
 */
#include "formula/formula_number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ql {
namespace {

// The thirteen-digit rounding drops trailing zeros. 999970000299999 has fifteen digits and rounds
// to 9.999700003000, which is written as 9.999700003e+014.
TEST(WriteFormulaNumber, ThirteenSignificantDigitsWithAThreeDigitExponent) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {5, "5"},
        {-0.5, "-0.5"},
        {3.5, "3.5"},
        {1.0 / 3, "0.3333333333333"},
        {0.1 + 0.2, "0.3"},
        {0.0001, "0.0001"},
        {0.00001, "1e-005"},
        {2.5e-8, "2.5e-008"},
        {1e20, "1e+020"},
        {999970000299999.0, "9.999700003e+014"},
        {1234567890123.0, "1234567890123"},
        {12345678901234.0, "1.234567890123e+013"},
        {-256043215, "-256043215"},
        {1e100, "1e+100"},
        {1.5e-300, "1.5e-300"},
        {15120.0 * 99999 * 99999, "1.511969760151e+014"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeFormulaNumber(c.value), c.expected) << c.expected;
}

// Reading stops at the first character that cannot continue a number, so "  5x" gives 5. The texts
// "inf" and "abc" give 0, so an infinity written by writeFormulaNumber does not read back as
// infinity.
TEST(ReadFormulaNumber, FoldsFullWidthFormsBeforeReading) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"  5x", 5},
        {"1e+020", 1e20},
        {"2.5e-008", 2.5e-8},
        {"１２.５", 12.5},
        {"\xE3\x80\x80７", 7},
        {"３。５", 3.5},
        {"－３", -3},
        {"ａ", 0},
        {"-0", 0},
        {"inf", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(readFormulaNumber(c.text), c.expected) << c.text;
}

// Full-width punctuation, letters and digits, the ideographic space and the ideographic full stop
// are folded to ASCII. Other characters pass through unchanged, and so do a cut-off two-byte
// sequence and U+FF5F.
TEST(FoldFullWidth, MapsTheFullWidthBlockTheIdeographicSpaceAndFullStop) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"！", "!"},
        {"～", "~"},
        {"｀", "`"},
        {"＿", "_"},
        {"ｚＺ０", "zZ0"},
        {"　", " "},
        {"。", "."},
        {"中文", "中文"},
        {"、", "、"},
        {"\xEF\xBC", "\xEF\xBC"},
        {"\xEF\xBD\x9F", "\xEF\xBD\x9F"}, // U+FF5F lies beyond the folded block
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldFullWidth(c.text), c.expected) << c.text;
}

} // namespace
} // namespace ql
