// The formula search as it stood before formulas were compiled: one worker, the text evaluator
// for every draw and a copy of the grid for every formula. It is built against that commit's
// sources by bench/search_baseline.sh, which sets it beside today's search_bench. Same history
// (200 draws), window (最近90期, start item 93), 期数 4, 码数 5 and threshold 90 as search_bench.

#include "../generated_draws.h"

#include "formula/random_formula.h"
#include "plans/formula_search.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Answers the worker as a window left alone would, and ends the search after `count` formulas.
class BenchControls final : public ql::SearchControls {
  public:
    BenchControls(std::string kind, std::uint64_t count) : m_kind(std::move(kind)), m_count(count) {}

    bool stopRequested() override { return m_tested >= m_count; }
    ql::SearchWindow searchWindow() override { return {m_rows, 93}; }
    void setFormula(const std::string& formula) override {
        m_formula = formula;
        ++m_tested;
    }
    double threshold() override { return 90; }
    std::optional<double> listLimit() override { return std::nullopt; }
    int listRowCount() override { return 0; }
    void clearRows() override {}
    void insertRow(const ql::FoundRow&) override { ++found; }
    void endSearch() override {}
    std::string formula() override { return m_formula; }
    int codeCount() override { return 5; }
    std::string pairText() override { return m_kind; }
    double periodLength() override { return 4; }

    std::uint64_t tested() const { return m_tested; }
    std::uint64_t found = 0;

  private:
    std::string m_kind;
    std::uint64_t m_count;
    std::vector<ql::GridRow> m_rows = generatedDraws(200);
    std::string m_formula;
    std::uint64_t m_tested = 0;
};

} // namespace

int main() {
    for (const char* kind : {"个位计划", "后三计划", "五星计划"}) {
        std::uint32_t tick = 0;
        ql::RandomFormulaSource source([&tick] { return tick += 3; }, ql::makeDefaultGenerator());
        BenchControls controls(kind, 3000);
        const std::atomic<bool> stop{false};
        const auto began = std::chrono::steady_clock::now();
        ql::searchWorker(controls, kind, [&source] { return source.randomFormula(); }, stop);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::printf("%s %.0f\n", kind, static_cast<double>(controls.tested()) / seconds);
    }
    return 0;
}
