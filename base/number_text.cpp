/*
 * Converts numbers to and from control texts without depending on the locale. readNumber scans the
 * longest numeric prefix by hand and passes only that span to std::from_chars. writeNumber and
 * writeSingleTo produce plain decimal text, and the remaining functions round, truncate and
 * compare.
 */
#include "base/number_text.h"

#include "base/ascii_digit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ql {

namespace {

// Drops trailing zeros after a decimal point, then the point itself.
std::string trimFraction(std::string text) {
    // A text without a point is whole, so its trailing zeros are significant and "100" stays as it
    // is.
    if (text.find('.') == std::string::npos)
        return text;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string withoutNegativeZero(std::string text) {
    if (text.empty() || text == "-0")
        return "0";
    return text;
}

} // namespace

double readNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // The sign is taken here and applied at the end because std::from_chars does not accept a
    // leading "+".
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t begin = i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        std::size_t fraction = 0;
        while (j < text.size() && isDigit(text[j])) {
            ++j;
            ++fraction;
        }
        // A lone point, as in "." or "-.", is not a number, while ".5" and "5." are.
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        // An exponent counts only when at least one digit follows it, so "1e" and "1e+" both read
        // as 1.
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data() + begin, text.data() + i, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched on overflow or underflow; decide which by the exponent.
        const std::string_view number = text.substr(begin, i - begin);
        const auto e = number.find_first_of("eE");
        // A minus after the exponent letter means underflow: "1e-400" gives 0 and "1e400" gives
        // infinity.
        const bool tiny = e != std::string_view::npos && number.find('-', e) != std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

std::string writeNumber(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == std::trunc(value)) {
        // The buffer is large enough for any whole double, whose plain form has at most 309 digits
        // plus a sign.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        // -0.0 prints as "-0", which becomes "0" here.
        return withoutNegativeZero(buffer);
    }
    // The decimal exponent after rounding to 15 significant digits decides how many decimals to keep.
    char scientific[64];
    std::snprintf(scientific, sizeof scientific, "%.14e", value);
    const char* e = std::strchr(scientific, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    // The decimals are fifteen significant digits minus the integer digits. For example, 10.5
    // prints as 1.05000000000000e+01, which has exponent 1, so 13 decimals give
    // "10.5000000000000", trimmed to "10.5".
    const int decimals = std::max(0, 14 - exponent);
    // The buffer has room for the decimals, the integer digits the exponent implies, the sign and
    // the point.
    std::string plain(static_cast<std::size_t>(decimals) + 32 + std::max(0, exponent), '\0');
    const int written = std::snprintf(plain.data(), plain.size(), "%.*f", decimals, value);
    plain.resize(static_cast<std::size_t>(written));
    return withoutNegativeZero(trimFraction(plain));
}

std::string writeSingle(float value) {
    char buffer[kSingleTextBytes];
    return std::string(buffer, writeSingleTo(buffer, value));
}

char* writeSingleTo(char* first, float value) {
    if (std::isnan(value)) // whatever its sign, as writeNumber writes it
        return std::copy_n("nan", 3, first);
    // The shortest fixed form of a float has no trailing zeros after its point; the longest
    // (the smallest subnormal, 0.0…01) has 47 characters. Infinities read "inf" and "-inf".
    char* end = std::to_chars(first, first + kSingleTextBytes, value, std::chars_format::fixed).ptr;
    // Only "-0" is rewritten; every other negative value keeps its sign.
    if (end - first == 2 && first[0] == '-' && first[1] == '0')
        *first = '0', end = first + 1;
    return end;
}

double roundHalfAway(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // For example, -1.5 at no decimals gives floor(1.5 + 0.5) = 2, then -2.
    const double magnitude = std::floor(std::fabs(value) * scale + 1e-12 + 0.5) / scale;
    return value < 0 ? -magnitude : magnitude;
}

long long truncateToInteger(double value) {
    if (std::isnan(value))
        return 0;
    // The limit sits slightly below the long long range (about 9.22e18), so the cast below only
    // meets values it can represent. Converting a double outside that range to an integer is
    // undefined behaviour.
    constexpr double limit = 9.2e18;
    if (value >= limit)
        return std::numeric_limits<long long>::max();
    if (value <= -limit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

} // namespace ql
