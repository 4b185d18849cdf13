#pragma once
// The text round trip of the evaluator without the text: every intermediate result is written with
// %.13g and read back, and a compiled formula gets the very same double in binary. Whole numbers
// below 10^13 need no rounding at all; other values are rounded to 13 significant digits by
// scaling with an exact power of ten, which IEEE arithmetic rounds correctly. Values too close to
// a rounding tie for that, or outside the range it covers, take the text round trip itself.

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace ql {

// readFormulaNumber(writeFormulaNumber(x)) for a value that is not a whole number below 10^13.
double roundTrippedSlowly(double x);

// readFormulaNumber(writeFormulaNumber(x)): x itself when it is a whole number below 10^13
// (both zeros included), else x rounded to 13 significant digits; 0 for infinities and not-a-number.
inline double roundTripped(double x) {
    if (std::fabs(x) < 1e13 && x == static_cast<double>(static_cast<std::int64_t>(x)))
        return x;
    return roundTrippedSlowly(x);
}

// readFormulaNumber(writeFormulaNumber(x)) by way of the text, without the strings around it.
double roundTrippedByText(double x);

// Room for the characters of any value's text.
using ValueDigitsBuffer = std::array<char, 32>;

// The characters of writeFormulaNumber(value) other than ".", "e", "-" and "+" (the mantissa and
// exponent digits), for a finite value that roundTripped returns; they are kept in `buffer`.
std::string_view formulaValueDigits(double value, ValueDigitsBuffer& buffer);

} // namespace ql
