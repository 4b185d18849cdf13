// The compiled paths against the text evaluator: random formulas of the generator's shape and
// random expression texts, each over many random draws, must give the same value, error text and
// codes one draw at a time, and the same codes in blocks of draws on every block kernel the
// processor runs. The run is short by default; for a long one set QL_DIFFERENTIAL_PAIRS (formula
// × draw pairs to reach, each checked one draw at a time and in a block), QL_DIFFERENTIAL_SECONDS
// (the time bound, default 3), QL_DIFFERENTIAL_THREADS and QL_DIFFERENTIAL_SEED.

#include "formula/block_formula.h"
#include "formula/expression_evaluator.h"
#include "formula/formula_codes.h"
#include "formula/formula_digits.h"
#include "formula/prepared_formula.h"
#include "formula/random_formula.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ql {
namespace {

unsigned long long setting(const char* name, unsigned long long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Expression pieces weighted towards what formulas hold, with the rarer rules of the evaluator
// (strings, names, calls, comparisons, blanks, full-width forms) among them.
const std::vector<std::pair<std::string, int>> kPieces{
    {"0", 6},  {"1", 6},  {"2", 4},  {"3", 4},  {"5", 4},
    {"7", 4},  {"9", 4},  {"A", 6},  {"B", 6},  {"C", 6},
    {"D", 6},  {"E", 6},  {"a", 2},  {"e", 2},  {"+", 8},
    {"-", 10}, {"*", 8},  {"/", 8},  {"\\", 3}, {"%", 3},
    {"(", 5},  {")", 5},  {"[", 1},  {"}", 1},  {"$", 2},
    {"==", 2}, {"!=", 1}, {"<", 2},  {">=", 2}, {"?=", 1},
    {"!", 3},  {"&&", 2}, {"||", 2}, {",", 1},  {".", 2},
    {"=", 1},  {"x", 2},  {"f(", 2}, {"|", 1},  {"?", 1},
    {"\"", 1}, {" ", 1},  {"１", 1}, {"＋", 1}, {"00000000000000000", 1},
};

class ExpressionMaker {
  public:
    explicit ExpressionMaker(std::uint64_t seed) : m_random(seed) {
        std::vector<int> weights;
        for (const auto& piece : kPieces)
            weights.push_back(piece.second);
        m_piece = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
    }

    std::string expression() {
        std::string text;
        const int pieces = static_cast<int>(m_random() % 40);
        for (int i = 0; i < pieces; ++i)
            text += kPieces[m_piece(m_random)].first;
        return text;
    }

    // Five digits, now and then a draw the letters cannot all become digits of.
    std::string draw() {
        std::string digits(5, '0');
        for (char& c : digits)
            c = static_cast<char>('0' + m_random() % 10);
        switch (m_random() % 200) {
        case 0:
            return digits.substr(0, 3);
        case 1:
            return digits.substr(0, 2) + "x" + digits.substr(3);
        case 2:
            return digits + "7";
        default:
            return digits;
        }
    }

    std::uint64_t next() { return m_random(); }

  private:
    std::mt19937_64 m_random;
    std::discrete_distribution<std::size_t> m_piece;
};

struct Totals {
    std::atomic<unsigned long long> pairs{0};
    std::atomic<unsigned long long> blockPairs{0};
    std::atomic<unsigned long long> compiledFormulas{0};
    std::atomic<unsigned long long> formulas{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::string firstDifference;
};

void noteDifference(Totals& totals, const std::string& text) {
    const std::lock_guard lock(totals.mutex);
    if (totals.firstDifference.empty())
        totals.firstDifference = text;
    totals.failed = true;
}

// The formula's codes in blocks of the draws against pickCodeDigits of the evaluator's values;
// false at the first difference.
bool compareBlocks(const std::string& text, BlockFormula& block, const std::vector<std::string>& draws,
                   const std::vector<std::string>& values, ExpressionMaker& maker, Totals& totals) {
    block.assign(text);
    const DrawTable table(draws);
    for (std::size_t first = 0; first < draws.size(); first += BlockFormula::kBlockDraws) {
        std::vector<int> lanes;
        for (std::size_t i = first; i < draws.size() && lanes.size() < BlockFormula::kBlockDraws; ++i)
            lanes.push_back(static_cast<int>(i));
        const int count = static_cast<int>(maker.next() % 12);
        unsigned masks[BlockFormula::kBlockDraws];
        block.codeDigits(table, lanes, count, masks);
        for (const int lane : lanes) {
            const auto i = static_cast<std::size_t>(lane);
            std::string kept;
            for (const char c : values[i])
                if (keptInPool(c))
                    kept += c;
            const unsigned expected = pickCodeDigits(kept, draws[i], count);
            if (masks[lane - static_cast<int>(first)] != expected) {
                noteDifference(totals, "block: formula [" + text + "] draw " + draws[i] + ": value " +
                                           values[i] + ", codes(" + std::to_string(count) + ") bits " +
                                           std::to_string(expected) + " / " +
                                           std::to_string(masks[lane - static_cast<int>(first)]));
                return false;
            }
            totals.blockPairs.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return true;
}

// One formula against `draws` draws, one at a time and in blocks; false at the first difference.
bool compare(const std::string& text, ExpressionMaker& maker, BlockFormula& block, int draws,
             Totals& totals) {
    const PreparedFormula formula(text);
    totals.formulas.fetch_add(1, std::memory_order_relaxed);
    if (formula.compiled())
        totals.compiledFormulas.fetch_add(1, std::memory_order_relaxed);
    std::vector<std::string> drawTexts;
    std::vector<std::string> values;
    for (int i = 0; i < draws; ++i) {
        const std::string draw = maker.draw();
        ExpressionEvaluator evaluator;
        const std::string value = evaluator.evaluate(formulaWithDraw(text, draw));
        drawTexts.push_back(draw);
        values.push_back(value);
        const std::string error = evaluator.errorMessage("", false);
        std::string compiledError;
        const std::string compiledValue = formula.value(draw, &compiledError);
        const int count = static_cast<int>(maker.next() % 12);
        const bool keepOrder = maker.next() % 2 == 0;
        const std::string codes = formulaDigits(text, draw, count, keepOrder);
        const std::string compiledCodes = formula.digits(draw, count, keepOrder);
        if (value != compiledValue || error != compiledError || codes != compiledCodes) {
            noteDifference(totals, "formula [" + text + "] draw " + draw + ": value " + value + " / " +
                                       compiledValue + ", error " + error + " / " + compiledError +
                                       ", codes(" + std::to_string(count) + (keepOrder ? ", kept" : "") +
                                       ") " + codes + " / " + compiledCodes);
            return false;
        }
        totals.pairs.fetch_add(1, std::memory_order_relaxed);
    }
    return compareBlocks(text, block, drawTexts, values, maker, totals);
}

TEST(FormulaDifferential, CompiledPathMatchesTheTextEvaluator) {
    const unsigned long long targetPairs = setting("QL_DIFFERENTIAL_PAIRS", 1'000'000'000'000ULL);
    const auto seconds = std::chrono::seconds(setting("QL_DIFFERENTIAL_SECONDS", 3));
    const auto threads =
        static_cast<unsigned>(std::max<unsigned long long>(1, setting("QL_DIFFERENTIAL_THREADS", 1)));
    const std::uint64_t seed = setting("QL_DIFFERENTIAL_SEED", 20240315);
    const auto deadline = std::chrono::steady_clock::now() + seconds;

    Totals totals;
    // Every block kernel the processor runs, taken in turn.
    std::vector<block_kernel::Kernel> kernels;
    for (const auto& [set, name] : block_kernel::kInstructionSets)
        if (const block_kernel::Kernel kernel = block_kernel::kernel(set))
            kernels.push_back(kernel);
    const auto work = [&](unsigned worker) {
        ExpressionMaker maker(seed * 1000 + worker);
        std::vector<BlockFormula> blocks(kernels.begin(), kernels.end());
        // The generator's own formulas, from a reproducible tick.
        std::uint32_t tick = static_cast<std::uint32_t>(seed + worker);
        RandomFormulaSource source([&tick] { return tick += 7; }, makeDefaultGenerator(worker));
        for (unsigned long long round = 0;; ++round) {
            if (totals.failed || totals.pairs.load(std::memory_order_relaxed) >= targetPairs ||
                std::chrono::steady_clock::now() >= deadline)
                return;
            const bool shaped = round % 4 != 3;
            if (!compare(shaped ? source.randomFormula() : maker.expression(), maker,
                         blocks[round % blocks.size()], shaped ? 200 : 20, totals))
                return;
        }
    };
    std::vector<std::thread> workers;
    for (unsigned worker = 1; worker < threads; ++worker)
        workers.emplace_back(work, worker);
    work(0);
    for (std::thread& worker : workers)
        worker.join();

    std::cout << "differential: " << totals.pairs << " formula x draw pairs over " << totals.formulas
              << " formulas (" << totals.compiledFormulas << " compiled), " << totals.blockPairs
              << " of them in blocks on " << kernels.size() << " kernels, seed " << seed << '\n';
    EXPECT_FALSE(totals.failed) << totals.firstDifference;
    EXPECT_GT(totals.compiledFormulas.load(), 0u);
    EXPECT_EQ(totals.blockPairs.load(), totals.pairs.load());
}

} // namespace
} // namespace ql
