// A plan run over the 90-draw window and one formula's verification over it, against the cost of a
// single formulaDigits call (the baseline: both make about one call per tested draw).

#include "generated_draws.h"

#include "formula/formula_digits.h"
#include "plans/formula_verify.h"
#include "plans/plan_run.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kFormula = "25BE+D445/C1662";

void formulaDigitsBaseline(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ql::formulaDigits(kFormula, "12345", 5));
}
BENCHMARK(formulaDigitsBaseline);

void planRunNinetyDraws(benchmark::State& state) {
    const auto rows = generatedDraws(100);
    const ql::PlanRunRequest request{rows,     93, "后二计划", "后二计划",
                                     kFormula, 5,  4,          ql::lotteryByCode("hn60")};
    for (auto _ : state)
        benchmark::DoNotOptimize(ql::runPlan(request));
}
BENCHMARK(planRunNinetyDraws);

void verifyFormulaNinetyDraws(benchmark::State& state) {
    const auto rows = generatedDraws(100);
    const ql::FamilyRule rule("后二计划", "后二计划");
    const ql::PreparedFormula formula(kFormula);
    for (auto _ : state)
        benchmark::DoNotOptimize(ql::verifyFormula(rows, 93, rule, formula, 5, 4));
}
BENCHMARK(verifyFormulaNinetyDraws);

} // namespace
