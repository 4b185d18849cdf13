#include "formula/formula_rounding.h"

#include "formula/formula_number_text.h"

#include "base/number_text.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace ql {

namespace {

using rounding_detail::kLargestExactPower;
using rounding_detail::kPowersOfTen;
using rounding_detail::kSignificantDigits;

// |value| × 10^scale with one correct rounding; needs |scale| <= 22.
[[gnu::always_inline]] inline double scaled(double magnitude, int scale) {
    return scale >= 0 ? magnitude * kPowersOfTen[static_cast<std::size_t>(scale)]
                      : magnitude / kPowersOfTen[static_cast<std::size_t>(-scale)];
}

// The scale that brings a positive finite magnitude into [10^12, 10^13): 12 minus its decimal
// exponent. False when that needs a power of ten that is not exact.
[[gnu::always_inline]] inline bool significandScale(double magnitude, int& scale, double& significand) {
    // floor(log2) from the exponent bits, then floor(log10) from it: low by at most one.
    const int binaryExponent =
        static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7FF) - 1023;
    const int decimalEstimate = (binaryExponent * 78913) >> 18;
    scale = kSignificantDigits - 1 - decimalEstimate;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (scale < -kLargestExactPower || scale > kLargestExactPower)
            return false;
        significand = scaled(magnitude, scale);
        if (significand < 1e13)
            return significand >= 1e12;
        --scale;
    }
    return false;
}

// "00" to "99": two digits per division.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Two digits of a number below 100 at `out`.
inline void writePair(std::uint32_t number, char* out) {
    std::memcpy(out, &kDigitPairs[number * 2], 2);
}

// Four digits of a number below 10^4 at `out`, with leading zeros.
inline void writeFour(std::uint32_t number, char* out) {
    writePair(number / 100, out);
    writePair(number % 100, out + 2);
}

// 10^1 .. 10^12.
constexpr std::array<std::uint64_t, 12> kWholePowers = [] {
    std::array<std::uint64_t, 12> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& entry : powers)
        entry = power *= 10;
    return powers;
}();

// How many decimal digits a number below 10^13 has (1 for 0): twelve independent comparisons.
inline int decimalLength(std::uint64_t number) {
    int length = 1;
#pragma GCC unroll 12
    for (const std::uint64_t power : kWholePowers)
        length += number >= power ? 1 : 0;
    return length;
}

// Writes the decimal digits of a number below 10^13 so that they end at `end`; returns where they
// begin. The 13 places before `end` are written, the unused ones with zeros: two independent runs
// of 32-bit arithmetic instead of a chain of 64-bit divisions.
char* writeWholeBefore(std::uint64_t number, char* end) {
    const auto high = static_cast<std::uint32_t>(number / 100000000); // below 10^5
    const auto low = static_cast<std::uint32_t>(number % 100000000);
    char* const first = end - kSignificantDigits;
    first[0] = static_cast<char>('0' + high / 10000);
    writeFour(high % 10000, first + 1);
    writeFour(low / 10000, first + 5);
    writeFour(low % 10000, first + 9);
    return end - decimalLength(number);
}

std::string_view strippedText(double value, ValueDigitsBuffer& buffer) {
    std::size_t n = 0;
    for (const char c : writeFormulaNumber(value))
        if (c != '.' && c != 'e' && c != '-' && c != '+' && n < buffer.size())
            buffer[n++] = c;
    return {buffer.data(), n};
}

} // namespace

double roundTrippedByText(double x) {
    // "inf", "-inf" and "nan" have no leading number: they read as 0.
    if (!std::isfinite(x))
        return 0.0;
    // writeFormulaNumber is this text with its exponent widened to three digits, which reads the
    // same; readFormulaNumber folds full-width forms, which this ASCII text has none of.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 13);
    return readNumber(std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

double roundTrippedSlowly(double x) {
    const double magnitude = std::fabs(x);
    if (magnitude < 1e13 && magnitude == static_cast<double>(static_cast<std::int64_t>(magnitude)))
        return x;
    return roundTrippedByText(x);
}

std::string_view formulaValueDigits(double value, ValueDigitsBuffer& buffer) {
    char* const end = buffer.data() + buffer.size();
    const double magnitude = std::fabs(value);
    if (magnitude < 1e13 && magnitude == static_cast<double>(static_cast<std::int64_t>(magnitude))) {
        const char* begin = writeWholeBefore(static_cast<std::uint64_t>(magnitude), end);
        return {begin, static_cast<std::size_t>(end - begin)};
    }
    int scale = 0;
    double significand = 0;
    if (!std::isfinite(value) || !significandScale(magnitude, scale, significand))
        return strippedText(value, buffer);
    // The value came from 13 digits, so its scaled form lies next to a whole number.
    const double rounded = static_cast<double>(static_cast<std::int64_t>(significand + 0.5));
    if (std::fabs(rounded - significand) > 0.25 || rounded >= 1e13)
        return strippedText(value, buffer);
    return formulaValueDigits(static_cast<std::uint64_t>(rounded), kSignificantDigits - 1 - scale, buffer);
}

std::string_view formulaValueDigits(std::uint64_t significand, int exponent, ValueDigitsBuffer& buffer) {
    char* const end = buffer.data() + buffer.size();
    // %.13g drops trailing zeros of the fraction; in exponent form the mantissa has one whole digit.
    const bool plain = exponent >= -4 && exponent < kSignificantDigits;
    const int wholeDigits = plain ? (exponent >= 0 ? exponent + 1 : 0) : 1;
    // The exponent's digits go last, at least three; the significand's digits in front of them.
    char* cursor = end;
    if (!plain) {
        const int magnitudeOfExponent = exponent < 0 ? -exponent : exponent;
        cursor = writeWholeBefore(static_cast<std::uint64_t>(magnitudeOfExponent), cursor);
        while (end - cursor < 3)
            *--cursor = '0';
    }
    char* const significandEnd = cursor;
    char* const begin = writeWholeBefore(significand, significandEnd);
    int kept = kSignificantDigits;
    while (kept > wholeDigits && kept > 1 && begin[kept - 1] == '0')
        --kept;
    if (kept < kSignificantDigits) {
        // Close the gap the dropped zeros leave in front of the exponent.
        const std::size_t exponentDigits = static_cast<std::size_t>(end - significandEnd);
        for (std::size_t i = 0; i < exponentDigits; ++i)
            begin[kept + static_cast<int>(i)] = significandEnd[i];
    }
    const std::size_t length =
        static_cast<std::size_t>(kept) + static_cast<std::size_t>(end - significandEnd);
    if (!plain || exponent >= 0)
        return {begin, length};
    // "0." and the zeros after the point come first.
    char* zeros = begin;
    for (int i = 0; i < -exponent; ++i)
        *--zeros = '0';
    return {zeros, length + static_cast<std::size_t>(-exponent)};
}

} // namespace ql
