#include "reduction/bet_reduction.h"

#include "base/ascii_digit.h"
#include "base/gbk.h"

#include <array>
#include <limits>

namespace ql {

namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

// How often each digit occurs in the working set: the bets come from the sorted array of those
// digits, so a digit that occurs k times stands k times at every position.
using DigitCounts = std::array<std::uint64_t, 10>;

DigitCounts countDigits(std::string_view digits) {
    // Character positions count bytes of the GBK form, so a two-byte character gives two zeros.
    DigitCounts counts{};
    for (const char c : utf8ToGbk(digits))
        ++counts[static_cast<std::size_t>(digitValueOrZero(c))];
    return counts;
}

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kSaturated / b ? kSaturated : a * b;
}

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > kSaturated - b ? kSaturated : a + b;
}

using Bet = std::array<char, 5>;

bool keeps(const Bet& bet, int stars, const ReductionFilters& filters) {
    const bool odd = (bet[static_cast<std::size_t>(stars - 1)] - '0') % 2 != 0;
    if (odd ? !filters.odd : !filters.even)
        return false;
    if (stars >= 2 && !filters.leopard) {
        bool allEqual = true;
        for (int i = 1; i < stars && allEqual; ++i)
            allEqual = bet[static_cast<std::size_t>(i)] == bet[0];
        if (allEqual)
            return false;
    }
    if (stars == 3) {
        const bool repeats = bet[0] == bet[1] || bet[0] == bet[2] || bet[1] == bet[2];
        if (repeats ? !filters.group3 : !filters.group6)
            return false;
    }
    return true;
}

// The bets below a prefix depend only on the prefix's digits, so the walk runs over the distinct
// digits (at most 10^5 leaves) and weighs each by how often its digit occurs.
struct Walk {
    const DigitCounts& counts;
    int stars;
    const ReductionFilters& filters;
    Bet bet{};

    std::uint64_t count(int position) {
        if (position == stars)
            return keeps(bet, stars, filters) ? 1 : 0;
        std::uint64_t total = 0;
        for (std::size_t digit = 0; digit < counts.size(); ++digit) {
            if (counts[digit] == 0)
                continue;
            bet[static_cast<std::size_t>(position)] = static_cast<char>('0' + digit);
            total = saturatingSum(total, saturatingProduct(counts[digit], count(position + 1)));
        }
        return total;
    }

    // Appends every kept bet below the prefix, each followed by a blank. In lexicographic order of
    // array positions the k copies of a digit are neighbours at every position, so the text below
    // the first copy is the text below each of the others: written once, then repeated.
    void expand(int position, std::string& text) {
        for (std::size_t digit = 0; digit < counts.size(); ++digit) {
            if (counts[digit] == 0)
                continue;
            bet[static_cast<std::size_t>(position)] = static_cast<char>('0' + digit);
            const std::size_t start = text.size();
            if (position + 1 == stars) {
                if (keeps(bet, stars, filters)) {
                    text.append(bet.data(), static_cast<std::size_t>(stars));
                    text.push_back(' ');
                }
            } else {
                expand(position + 1, text);
            }
            const std::size_t length = text.size() - start;
            for (std::uint64_t copy = 1; copy < counts[digit] && length > 0; ++copy)
                text.append(text, start, length);
        }
    }
};

} // namespace

std::uint64_t countReducedBets(std::string_view digits, int stars, const ReductionFilters& filters) {
    if (stars < 1 || stars > 5)
        return 0;
    const DigitCounts counts = countDigits(digits);
    return Walk{counts, stars, filters}.count(0);
}

ReducedBets reduceBets(std::string_view digits, int stars, const ReductionFilters& filters) {
    ReducedBets reduced;
    if (stars < 1 || stars > 5)
        return reduced;
    const DigitCounts counts = countDigits(digits);
    Walk walk{counts, stars, filters};
    reduced.count = walk.count(0);
    if (reduced.count > kMaxReducedBets) {
        reduced.overCap = true;
        return reduced;
    }
    if (reduced.count == 0)
        return reduced;
    reduced.text.reserve(static_cast<std::size_t>(reduced.count) * static_cast<std::size_t>(stars + 1));
    walk.expand(0, reduced.text);
    reduced.text.pop_back(); // the blank after the last bet
    return reduced;
}

} // namespace ql
