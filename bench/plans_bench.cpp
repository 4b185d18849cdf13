// A plan run over the 90-draw window and one formula's verification over it, against the cost of a
// single formulaDigits call (the baseline: both make about one call per tested draw).

#include "formula/formula_digits.h"
#include "plans/formula_verify.h"
#include "plans/plan_run.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kFormula = "25BE+D445/C1662";

std::vector<ql::GridRow> hundredDraws() {
    std::vector<ql::GridRow> rows;
    unsigned seed = 2024;
    for (int i = 0; i < 100; ++i) {
        std::string result;
        for (int d = 0; d < 5; ++d) {
            seed = seed * 1103515245u + 12345u;
            result += static_cast<char>('0' + (seed >> 16) % 10);
        }
        rows.push_back(ql::makeGridRow("20240315-" + std::to_string(1000 - i), result));
    }
    return rows;
}

void formulaDigitsBaseline(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ql::formulaDigits(kFormula, "12345", 5));
}
BENCHMARK(formulaDigitsBaseline);

void planRunNinetyDraws(benchmark::State& state) {
    const auto rows = hundredDraws();
    const ql::PlanRunRequest request{rows,     93, "后二计划", "后二计划",
                                     kFormula, 5,  4,          ql::lotteryByCode("hn60")};
    for (auto _ : state)
        benchmark::DoNotOptimize(ql::runPlan(request));
}
BENCHMARK(planRunNinetyDraws);

void verifyFormulaNinetyDraws(benchmark::State& state) {
    const auto rows = hundredDraws();
    const ql::FamilyRule rule("后二计划", "后二计划");
    const ql::PreparedFormula formula(kFormula);
    for (auto _ : state)
        benchmark::DoNotOptimize(ql::verifyFormula(rows, 93, rule, formula, 5, 4));
}
BENCHMARK(verifyFormulaNinetyDraws);

} // namespace
