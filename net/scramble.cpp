/*
 * Turns a text into the digit-only parameter of the query page and back. unscrambleParameter
 * checks each layer in reverse order and reports the first one that fails. Both functions pass the
 * offset through effectiveScrambleOffset before the salt range is computed.
 */
#include "net/scramble.h"

#include "base/ascii_digit.h"
#include "net/escape_text.h"
#include "ql_build_settings.h"

#include <algorithm>

namespace ql {

namespace {

// escapeText writes only letters, digits, ". / - _", "%" and "u": codes 37 to 122.
bool escapedCharacter(int code) {
    // The code >= 0 test comes first because a decoded code can be negative, and that would wrap
    // when cast to char32_t.
    return (code >= 0 && isAsciiLetterOrDigit(static_cast<char32_t>(code))) || code == '.' || code == '/' ||
           code == '-' || code == '_' || code == '%';
}

} // namespace

int effectiveScrambleOffset(long long offset) {
    // The fallback must lie in range itself, or maxScrambleSalt could allow codes of four digits.
    static_assert(build::kDefaultScrambleOffset >= kMinScrambleOffset &&
                  build::kDefaultScrambleOffset <= kMaxScrambleOffset);
    if (offset < kMinScrambleOffset || offset > kMaxScrambleOffset)
        return build::kDefaultScrambleOffset;
    return static_cast<int>(offset);
}

std::string scrambleParameter(std::string_view text, int offset, int salt) {
    const int o = effectiveScrambleOffset(offset);
    if (salt < kMinScrambleSalt || salt > maxScrambleSalt(o))
        return {};
    const std::string escaped = escapeText(text);
    std::string digits;
    digits.reserve(escaped.size() * 3);
    // Example: with offset 100, salt 100 and text "AB", codes 65 and 66 become "265266", which
    // reverses to "662562", so the result is "100662562".
    for (const char c : escaped)
        digits += std::to_string(static_cast<unsigned char>(c) + o + salt);
    std::reverse(digits.begin(), digits.end());
    // The salt goes in front after the reversal, so its three digits are read unreversed.
    return std::to_string(salt) + digits;
}

UnscrambleResult unscrambleParameter(std::string_view digits, int offset) {
    const int o = effectiveScrambleOffset(offset);
    if (digits.size() < 3)
        return {{}, "the parameter is shorter than its salt"};
    if (!isDigitText(digits))
        return {{}, "the parameter holds characters other than digits"};
    if (digits.size() % 3 != 0)
        return {{}, "the parameter's length is not a multiple of three"};
    // stoi cannot throw here, because at least three digits have been checked.
    const int salt = std::stoi(std::string(digits.substr(0, 3)));
    if (salt < kMinScrambleSalt || salt > maxScrambleSalt(o))
        return {{}, "the salt is out of range"};
    std::string reversed(digits.substr(3));
    std::reverse(reversed.begin(), reversed.end());
    std::string escaped;
    escaped.reserve(reversed.size() / 3);
    for (std::size_t i = 0; i < reversed.size(); i += 3) {
        // Reading the example back: "662562" reverses to "265266", and 265 − 100 − 100 gives 65,
        // "A".
        const int code = std::stoi(reversed.substr(i, 3)) - o - salt;
        if (!escapedCharacter(code))
            return {{}, "a character code is outside the escaped alphabet"};
        escaped += static_cast<char>(code);
    }
    std::optional<std::string> text = unescapeTextStrict(escaped);
    if (!text)
        return {{}, "the escaped text does not decode"};
    return {std::move(*text), {}};
}

} // namespace ql
