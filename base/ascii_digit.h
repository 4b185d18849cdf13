#pragma once
// What every reader of the program's texts takes for a digit: "0" to "9" and nothing else,
// whatever the locale (full-width digits are folded before they are read, where they count).

namespace ql {

inline constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace ql
