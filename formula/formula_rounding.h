#pragma once
// The text round trip of the evaluator without the text: every intermediate result is written with
// %.13g and read back, and a compiled formula gets the very same double in binary. Whole numbers
// below 10^13 need no rounding at all; other values are rounded to 13 significant digits by
// scaling with an exact power of ten, which IEEE arithmetic rounds correctly. Values too close to
// a rounding tie for that, or outside the range it covers, take the text round trip itself.
// The common cases are inline: a compiled formula rounds after every operation.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace ql {

namespace rounding_detail {

// 10^0 .. 10^22: every one of them is a double exactly.
inline constexpr std::array<double, 23> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
inline constexpr int kLargestExactPower = 22;
inline constexpr int kSignificantDigits = 13;

// How far from a rounding tie, relative to the scaled value, the binary rounding must stay before
// it trusts itself; nearer ties go to the text. The scaled value is the exact one times
// (1 + d)(1 + e) with |d|, |e| <= 2^-53 (the factor 10^-k, where it is not exact, and the product
// each round once), so it is off by at most 2^-52 of itself: half this margin. Beyond the margin
// the exact value lies on the same side of the tie and rounds to the same whole number.
inline constexpr double kTieMargin = 0x1p-51;

// 10^-22 .. 10^22, at index power + 22; those below 10^0 are the nearest doubles, not exact.
inline constexpr std::array<double, 45> kScaleFactors = [] {
    std::array<double, 45> factors{};
    for (int power = 0; power <= kLargestExactPower; ++power) {
        factors[static_cast<std::size_t>(kLargestExactPower + power)] =
            kPowersOfTen[static_cast<std::size_t>(power)];
        factors[static_cast<std::size_t>(kLargestExactPower - power)] =
            1.0 / kPowersOfTen[static_cast<std::size_t>(power)];
    }
    return factors;
}();

// The rounding of roundTripped without branches that depend on the value, for magnitudes of
// about 10^-9 to 10^34 (the search meets wholes, fractions and large products mixed at random,
// and a mispredicted branch costs more than the arithmetic), stopped before the value: the 13
// rounded digits of |x| as a whole number in [10^12, 10^13) and the power of ten that scaled
// |x| to them. The rounding is taken only where the scaled value is kTieMargin clear of a tie and
// one clear of the ends of [10^12, 10^13); whole numbers are the exact case of it. False where
// that does not hold.
[[gnu::always_inline]] inline bool roundedDigitsWithoutBranches(double x, double& digits, int& power) {
    const double magnitude = std::fabs(x);
    const int binaryExponent =
        static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7FF) - 1023;
    // 12 minus floor(log10), or one more than that.
    const int scale = kSignificantDigits - 1 - ((binaryExponent * 78913) >> 18);
    if (scale < 1 - kLargestExactPower || scale > kLargestExactPower)
        return false;
    const double high = magnitude * kScaleFactors[static_cast<std::size_t>(scale + kLargestExactPower)];
    const double low = magnitude * kScaleFactors[static_cast<std::size_t>(scale - 1 + kLargestExactPower)];
    const bool tooHigh = high >= 1e13;
    const double significand = tooHigh ? low : high;
    power = scale - static_cast<int>(tooHigh);
    // Round to nearest: below 2^52, adding and taking away 2^52 leaves the nearest whole number.
    digits = (significand + 0x1p52) - 0x1p52;
    const double clearOfHalf = 0.5 - std::fabs(significand - digits);
    return clearOfHalf > significand * kTieMargin && significand >= 1e12 + 1 && significand <= 1e13 - 1;
}

// roundTripped where roundedDigitsWithoutBranches holds; false elsewhere.
[[gnu::always_inline]] inline bool roundWithoutBranches(double x, double& rounded) {
    double digits = 0;
    int power = 0;
    if (!roundedDigitsWithoutBranches(x, digits, power))
        return false;
    // One of the two factors is 1: a division by an exact 10^power or a product with an exact
    // 10^-power, rounded once either way.
    const int divide = power > 0 ? power : 0;
    const int multiply = power < 0 ? -power : 0;
    const double value = digits / kPowersOfTen[static_cast<std::size_t>(divide)] *
                         kPowersOfTen[static_cast<std::size_t>(multiply)];
    rounded = std::copysign(value, x);
    return true;
}

} // namespace rounding_detail

// readFormulaNumber(writeFormulaNumber(x)) for any x, the long way round where the inline cases of
// roundTripped do not hold: whole numbers below 10^13 as they are, the rest through the text.
double roundTrippedSlowly(double x);

// readFormulaNumber(writeFormulaNumber(x)): x itself when it is a whole number below 10^13
// (both zeros included), else x rounded to 13 significant digits; 0 for infinities and not-a-number.
[[gnu::always_inline]] inline double roundTripped(double x) {
    double rounded = 0;
    if (rounding_detail::roundWithoutBranches(x, rounded)) [[likely]]
        return rounded;
    return roundTrippedSlowly(x);
}

// readFormulaNumber(writeFormulaNumber(x)) by way of the text, without the strings around it.
double roundTrippedByText(double x);

// Room for the characters of any value's text.
using ValueDigitsBuffer = std::array<char, 32>;

// The characters of writeFormulaNumber(value) other than ".", "e", "-" and "+" (the mantissa and
// exponent digits), for a finite value that roundTripped returns; they are kept in `buffer`.
std::string_view formulaValueDigits(double value, ValueDigitsBuffer& buffer);

// The same characters for the value whose 13 significant digits are `significand` (in
// [10^12, 10^13)) and whose decimal exponent is `exponent`: the value is significand × 10^(exponent - 12).
std::string_view formulaValueDigits(std::uint64_t significand, int exponent, ValueDigitsBuffer& buffer);

} // namespace ql
