#pragma once
// What every reader of the program's texts takes for a digit: "0" to "9" and nothing else,
// whatever the locale (full-width digits are folded before they are read, where they count).

#include <string_view>

namespace ql {

inline constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// An ASCII letter or digit, for the readers and writers of escaped texts and file names; a
// code point (or a byte) beyond ASCII is neither.
inline constexpr bool isAsciiLetterOrDigit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// The digit's value; 0 for any other character (the codes and tallies count those as zero).
inline constexpr int digitValueOrZero(char c) {
    return isDigit(c) ? c - '0' : 0;
}

// A number text of digits only: not empty, no sign, no blank, no point.
inline constexpr bool isDigitText(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (!isDigit(c))
            return false;
    return true;
}

} // namespace ql
