#pragma once
// Expanding a plan's digits into every single bet of its width, without the bets the filters drop.

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

// The reduction panel's five filter boxes; a ticked box keeps the bets of its kind.
struct ReductionFilters {
    bool odd = true;     // 单
    bool even = true;    // 双
    bool leopard = true; // 豹子: all digits equal (two or more positions)
    bool group3 = true;  // 组三: three positions with a repeated digit
    bool group6 = true;  // 组六: three positions, three different digits
};

// The most bets a reduction writes out (about 60 MB of text). Ten digits at five positions give
// 10^5; only a digit text with many repeated digits comes near it.
inline constexpr std::uint64_t kMaxReducedBets = 10'000'000;

struct ReducedBets {
    std::string text;        // the kept bets joined by single blanks
    std::uint64_t count = 0; // the number of kept bets
    // More than kMaxReducedBets would be kept: nothing was expanded, `text` is empty and `count`
    // holds the number the reduction would give (UINT64_MAX for that many or more).
    bool overCap = false;
};

// How many bets reduceBets keeps for these arguments, counted without expanding them (UINT64_MAX
// for that many or more). Above kMaxReducedBets reduceBets refuses.
std::uint64_t countReducedBets(std::string_view digits, int stars, const ReductionFilters& filters);

// Every bet of `stars` positions (1 to 5) over the digits of the text, sorted ascending (a
// character that is not a digit reads as 0, a repeated digit is used again), in lexicographic
// order, filtered. A star count outside 1 to 5 gives no bets.
ReducedBets reduceBets(std::string_view digits, int stars, const ReductionFilters& filters);

} // namespace ql
