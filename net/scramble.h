#pragma once
// The scrambled request parameter of the query page: the text escaped, every character code
// shifted by the shared offset plus a random salt into three decimal digits, the digits
// reversed, and the three-digit salt in front.

#include <random>
#include <string>
#include <string_view>

namespace ql {

inline constexpr int kMinScrambleOffset = 100;
inline constexpr int kMaxScrambleOffset = 600;
inline constexpr int kMinScrambleSalt = 100;

// The offset itself when it lies in 100..600, otherwise the built-in default that the program
// and the server share.
int effectiveScrambleOffset(long long offset);

// The largest salt for an offset: 830 − offset, so that every shifted code keeps three digits.
inline int maxScrambleSalt(int offset) {
    return 830 - effectiveScrambleOffset(offset);
}

// Scrambles `text` (escaped first) with the given salt; empty when the salt lies outside
// 100..maxScrambleSalt(offset).
std::string scrambleParameter(std::string_view text, int offset, int salt);

// The same with a salt drawn from `random`.
template <class Random> std::string scrambleParameter(std::string_view text, int offset, Random& random) {
    std::uniform_int_distribution<int> salt(kMinScrambleSalt, maxScrambleSalt(offset));
    return scrambleParameter(text, offset, salt(random));
}

struct UnscrambleResult {
    std::string text;  // the text the digits carry (unescaped)
    std::string error; // empty on success

    bool ok() const { return error.empty(); }
};

// Undoes scrambleParameter. Refuses anything scrambleParameter cannot have written: other
// characters than digits, a length that is not 3 + 3k, a salt out of range, a shifted code
// outside the escaped alphabet, an escape that does not decode.
UnscrambleResult unscrambleParameter(std::string_view digits, int offset);

} // namespace ql
