#pragma once
// Numbers as the program reads and writes them in control texts.

#include <cstddef>
#include <string>
#include <string_view>

namespace ql {

// The longest leading decimal number of the text (blanks skipped, optional sign, digits,
// fraction, exponent); a text with no such prefix reads as 0. Never depends on the locale.
double readNumber(std::string_view text);

// A whole number without decimals ("5"); any other value rounded to 15 significant digits in
// plain decimal notation, trailing zeros and point dropped ("10.5", "114", "0.0000001").
std::string writeNumber(double value);

// A single-precision value in the shortest plain decimal form that reads back to the same
// float ("92.31", "66.67", "100").
std::string writeSingle(float value);
// The same text written at `first`; returns the end of what it wrote. Room for kSingleTextBytes
// is enough for any float.
inline constexpr std::size_t kSingleTextBytes = 64;
char* writeSingleTo(char* first, float value);

// Comparisons of numbers read from texts, with the tolerance 0.0000001.
inline constexpr double kTolerance = 0.0000001;
inline bool atLeast(double a, double b) {
    return a - b >= -kTolerance;
}
inline bool greaterThan(double a, double b) {
    return a - b > kTolerance;
}
inline bool atMost(double a, double b) {
    return a - b <= kTolerance;
}
inline bool lessThan(double a, double b) {
    return a - b < -kTolerance;
}

// Rounds to the given number of decimals, halves away from zero (1e-12 added to the scaled
// magnitude first, so 2.675 at two decimals gives 2.68).
double roundHalfAway(double value, int decimals);

// A real converted to an integer truncates towards zero; out-of-range values saturate.
long long truncateToInteger(double value);

} // namespace ql
