// Bet reduction of ten digits at five positions (10^5 bets) with every filter on, against a
// straightforward expansion that builds each bet as a new string and appends it.

#include "reduction/bet_reduction.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Nested expansion by string concatenation, the same filters applied to each finished bet.
void expandNaively(const std::vector<std::string>& set, const std::string& prefix, int left,
                   const ql::ReductionFilters& filters, std::string& out, std::size_t& count) {
    if (left == 0) {
        const bool odd = (std::stoi(prefix) % 2) != 0;
        if (odd ? !filters.odd : !filters.even)
            return;
        const bool allEqual =
            std::all_of(prefix.begin(), prefix.end(), [&](char c) { return c == prefix[0]; });
        if (prefix.size() >= 2 && allEqual && !filters.leopard)
            return;
        if (!out.empty())
            out += ' ';
        out += prefix;
        ++count;
        return;
    }
    for (const std::string& digit : set)
        expandNaively(set, prefix + digit, left - 1, filters, out, count);
}

void naiveReduction(benchmark::State& state) {
    std::vector<std::string> set;
    for (const char c : std::string("0123456789"))
        set.emplace_back(1, c);
    const ql::ReductionFilters filters;
    for (auto _ : state) {
        std::string out;
        std::size_t count = 0;
        expandNaively(set, "", 5, filters, out, count);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void reduceBets(benchmark::State& state) {
    const ql::ReductionFilters filters;
    for (auto _ : state) {
        const ql::ReducedBets bets = ql::reduceBets("0123456789", 5, filters);
        benchmark::DoNotOptimize(bets.text.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

BENCHMARK(naiveReduction)->Unit(benchmark::kMillisecond);
BENCHMARK(reduceBets)->Unit(benchmark::kMillisecond);

} // namespace
