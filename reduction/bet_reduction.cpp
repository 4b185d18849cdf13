#include "reduction/bet_reduction.h"

#include "base/gbk.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace ql {

namespace {

bool keeps(const std::array<char, 5>& bet, int stars, const ReductionFilters& filters) {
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

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    return b != 0 && a > most / b ? most : a * b;
}

} // namespace

std::uint64_t countReducedBets(std::string_view digits, int stars, const ReductionFilters& filters) {
    if (stars < 1 || stars > 5)
        return 0;
    // A digit that occurs k times in the text stands k times at every position: the bets over the
    // distinct digits (at most 10^5), each weighed by the product of its digits' occurrences.
    std::array<std::uint64_t, 10> occurs{};
    for (const char c : utf8ToGbk(digits))
        ++occurs[c >= '0' && c <= '9' ? static_cast<std::size_t>(c - '0') : 0];
    std::vector<char> distinct;
    for (std::size_t d = 0; d < occurs.size(); ++d)
        if (occurs[d] > 0)
            distinct.push_back(static_cast<char>('0' + d));
    if (distinct.empty())
        return 0;

    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const auto n = static_cast<std::size_t>(stars);
    std::array<std::size_t, 5> index{};
    std::array<char, 5> bet{};
    std::uint64_t total = 0;
    while (true) {
        std::uint64_t weight = 1;
        for (std::size_t i = 0; i < n; ++i) {
            bet[i] = distinct[index[i]];
            weight = saturatingProduct(weight, occurs[static_cast<std::size_t>(bet[i] - '0')]);
        }
        if (keeps(bet, stars, filters))
            total = total > most - weight ? most : total + weight;
        std::size_t i = n;
        while (i-- > 0 && ++index[i] == distinct.size())
            index[i] = 0;
        if (i == std::numeric_limits<std::size_t>::max())
            return total;
    }
}

ReducedBets reduceBets(std::string_view digits, int stars, const ReductionFilters& filters) {
    ReducedBets reduced;
    if (stars < 1 || stars > 5)
        return reduced;
    // Character positions count bytes of the GBK form, so a two-byte character gives two zeros.
    const std::string bytes = utf8ToGbk(digits);
    std::vector<char> set;
    set.reserve(bytes.size());
    for (const char c : bytes)
        set.push_back(c >= '0' && c <= '9' ? c : '0');
    std::sort(set.begin(), set.end());
    if (set.empty())
        return reduced;

    std::size_t total = 1;
    for (int i = 0; i < stars; ++i)
        total *= set.size();
    reduced.text.reserve(total * static_cast<std::size_t>(stars + 1));

    // An odometer over the array positions, the first position outermost.
    std::array<std::size_t, 5> index{};
    std::array<char, 5> bet{};
    const auto n = static_cast<std::size_t>(stars);
    for (std::size_t i = 0; i < n; ++i)
        bet[i] = set[0];
    for (std::size_t generated = 0; generated < total; ++generated) {
        if (keeps(bet, stars, filters)) {
            if (reduced.count > 0)
                reduced.text.push_back(' ');
            reduced.text.append(bet.data(), n);
            ++reduced.count;
        }
        for (std::size_t i = n; i-- > 0;) {
            if (++index[i] < set.size()) {
                bet[i] = set[index[i]];
                break;
            }
            index[i] = 0;
            bet[i] = set[0];
        }
    }
    return reduced;
}

} // namespace ql
