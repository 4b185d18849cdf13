/*
 * Checks that roundTripped and roundTrippedByText return, bit for bit, the value that the text
 * evaluator keeps after writing a number as formula text and reading it back. It also checks that
 * formulaValueDigits yields that text without its point, exponent letter and signs. The inputs are
 * fixed edge values with both signs, values on and beside halves of the thirteenth significant
 * digit, random bit patterns, and products and quotients of random operands.
 */
#include "formula/formula_rounding.h"

#include "formula/formula_number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace ql {
namespace {

// What the text evaluator does with every intermediate result.
double textRoundTrip(double x) {
    return readFormulaNumber(writeFormulaNumber(x));
}

std::string strippedText(double x) {
    std::string kept;
    for (const char c : writeFormulaNumber(x))
        if (c != '.' && c != 'e' && c != '-' && c != '+')
            kept += c;
    return kept;
}

// Bits are compared instead of using ==, so 0 and -0 count as different while two NaNs with the
// same bits count as equal.
bool sameDouble(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void expectRoundTrips(double x) {
    // The expected value comes from the slow text route itself, and both faster routes must
    // reproduce it exactly.
    const double expected = textRoundTrip(x);
    ASSERT_TRUE(sameDouble(roundTripped(x), expected))
        << writeFormulaNumber(x) << " bits " << std::bit_cast<std::uint64_t>(x);
    ASSERT_TRUE(sameDouble(roundTrippedByText(x), expected)) << writeFormulaNumber(x);
    // Digits are compared only when the round-tripped value is finite, because the stripped text
    // of inf or nan would be letters.
    if (std::isfinite(expected)) {
        ValueDigitsBuffer buffer;
        ASSERT_EQ(formulaValueDigits(expected, buffer), strippedText(expected))
            << writeFormulaNumber(expected);
    }
}

TEST(FormulaRounding, EdgeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    // The list covers the thirteen-digit boundary, ties at .5 of the last kept digit, the 0.0001
    // switch to exponent form, subnormals, the largest double, and integers past 2^53 that no
    // double holds exactly.
    const std::vector<double> values{0.0,
                                     -0.0,
                                     1.0,
                                     -1.0,
                                     0.5,
                                     9999999999999.0,
                                     10000000000000.0,
                                     9999999999999.5,
                                     12345678901234.0,
                                     12345678901235.0,
                                     1234567890123.5,
                                     1234567890124.5,
                                     2525.14038911,
                                     1.0 / 3,
                                     2.0 / 3,
                                     -1.0 / 3,
                                     1511969760151.0 * 100,
                                     1.511954640453e19,
                                     99999.0 * 99999 * 99999,
                                     1e-4,
                                     1.23456789e-5,
                                     0.00012345678901234,
                                     1e-10,
                                     1e-11,
                                     1.5e-300,
                                     1e35,
                                     1e36,
                                     1.7976931348623157e308,
                                     4.9406564584124654e-324,
                                     2.2250738585072014e-308,
                                     1e22,
                                     1e23,
                                     9.999999999999e12,
                                     9.9999999999995e12,
                                     0.1 + 0.2,
                                     inf,
                                     -inf,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     123456789012345678.0,
                                     9007199254740993.0,
                                     4503599627370497.5};
    // Every value is also tried negated, which adds -0, -inf and a NaN with its sign bit set.
    for (const double x : values) {
        expectRoundTrips(x);
        expectRoundTrips(-x);
    }
}

// Values just around the halves of the thirteenth digit, where the binary rounding gives way to
// the text.
TEST(FormulaRounding, NearTies) {
    for (long long significand = 1000000000000; significand < 1000000000000 + 2000; significand += 7) {
        for (int exponent = -30; exponent <= 30; exponent += 3) {
            // Scaling significand + 0.5 by 10^(exponent - 12) puts it at a half of the thirteenth
            // digit, as near as the double product allows. For example, 1000000000000 with
            // exponent 0 gives 1.0000000000005. Its neighbours one step either way test which side
            // the text rounding takes.
            const double tie = (static_cast<double>(significand) + 0.5) * std::pow(10.0, exponent - 12);
            for (const double x : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)})
                expectRoundTrips(x);
        }
    }
}

TEST(FormulaRounding, RandomBitPatternsAndQuotients) {
    // A fixed seed makes the 200000 bit patterns the same on every run. A pattern can be any
    // double, including subnormals and NaNs.
    std::mt19937_64 random(20240315);
    for (int i = 0; i < 200000; ++i)
        expectRoundTrips(std::bit_cast<double>(random()));
    std::uniform_int_distribution<long long> operand(0, 9999999999LL);
    for (int i = 0; i < 200000; ++i) {
        const double a = static_cast<double>(operand(random));
        // b stays between 1 and 100000, so a / b never divides by zero. a can be 0, so b / a can
        // give infinity, and a * b * b reaches past thirteen digits.
        const double b = static_cast<double>(operand(random) % 100000 + 1);
        expectRoundTrips(a / b);
        expectRoundTrips(a * b);
        expectRoundTrips(a * b * b);
        expectRoundTrips(b / a);
    }
}

} // namespace
} // namespace ql
