/*
 * Tests RandomFormulaSource. Formulas from the real generator must have one to five operators,
 * each between runs of at least two table symbols. A scripted generator pins the order of draws,
 * the reseed from a tick plus a growing offset before each draw, and how an output becomes a
 * bounded integer. A formula drawn together with its shape must equal the text from an identical
 * source and match the shape that searchShape reads from that text.
 */
#include "formula/random_formula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace ql {
namespace {

// The scripted cases index this table from 1: output 0 picks '1' and output 14 picks '0', as
// traced in the cases below.
constexpr std::string_view kSymbols = "1A2B3C4D5E67890";

// Checks the shape every random formula has; returns "" or what is wrong.
std::string shapeFault(const std::string& formula) {
    // Five characters is the smallest formula, two two-symbol runs around one operator as in
    // "11+11".
    if (formula.size() < 5 || formula.size() > 55)
        return "length";
    int operators = 0;
    // Because run resets at each operator, every operator needs two symbols before it. A formula
    // therefore can neither start nor end with an operator, and two operators cannot stand side by
    // side.
    std::size_t run = 0; // symbols since the last operator
    for (char c : formula) {
        if (std::string_view("+-*/").find(c) != std::string_view::npos) {
            if (run < 2)
                return "operator preceded by fewer than two symbols";
            ++operators;
            run = 0;
        } else if (kSymbols.find(c) != std::string_view::npos) {
            ++run;
        } else {
            return "character outside the symbol table";
        }
    }
    if (run < 2)
        return "last operator followed by fewer than two symbols";
    if (operators < 1 || operators > 5)
        return "operator count";
    return "";
}

// A generator that records its seeds and answers from a script (or a constant).
class ScriptedGenerator final : public SeededGenerator {
  public:
    ScriptedGenerator(std::vector<std::uint32_t>* seeds, std::deque<std::uint32_t> script,
                      std::uint32_t otherwise)
        : m_seeds(seeds), m_script(std::move(script)), m_otherwise(otherwise) {}
    // Seeds are recorded but not used, so a test can check the reseed sequence while next() keeps
    // following its script.
    void seed(std::uint32_t value) override {
        if (m_seeds)
            m_seeds->push_back(value);
    }
    std::uint32_t next() override {
        // Once the script is spent, every output is m_otherwise, so an empty script with 0 gives
        // the smallest formula "11+11".
        if (m_script.empty())
            return m_otherwise;
        const std::uint32_t r = m_script.front();
        m_script.pop_front();
        return r;
    }

  private:
    std::vector<std::uint32_t>* m_seeds;
    std::deque<std::uint32_t> m_script;
    std::uint32_t m_otherwise;
};

// The tick function returns the same value on every call, so successive seeds differ only by the
// source's offset.
RandomFormulaSource scriptedSource(std::deque<std::uint32_t> script, std::uint32_t otherwise = 0,
                                   std::vector<std::uint32_t>* seeds = nullptr, std::uint32_t tick = 1000) {
    return RandomFormulaSource([tick] { return tick; },
                               std::make_unique<ScriptedGenerator>(seeds, std::move(script), otherwise));
}

TEST(RandomFormula, TenThousandFormulasHaveTheStatedShape) {
    RandomFormulaSource source;
    // Indexed by operator count. shapeFault has already limited the count to 1 to 5, so the index
    // stays inside the six slots.
    std::vector<int> groupCounts(6, 0);
    for (int i = 0; i < 10000; ++i) {
        const std::string formula = source.randomFormula();
        ASSERT_EQ(shapeFault(formula), "") << formula;
        ++groupCounts[static_cast<std::size_t>(std::count_if(formula.begin(), formula.end(), [](char c) {
            return c == '+' || c == '-' || c == '*' || c == '/';
        }))];
    }
    // Every number of groups from 1 to 5 occurs.
    for (int groups = 1; groups <= 5; ++groups)
        EXPECT_GT(groupCounts[static_cast<std::size_t>(groups)], 0) << groups;
}

TEST(RandomFormula, TheFreeFunctionGivesFormulasOfTheSameShape) {
    for (int i = 0; i < 200; ++i) {
        const std::string formula = randomFormula();
        ASSERT_EQ(shapeFault(formula), "") << formula;
    }
}

TEST(RandomFormula, DrawsGroupsRunsOperatorsAndSymbolsInOrder) {
    const struct {
        std::deque<std::uint32_t> script;
        std::uint32_t otherwise;
        const char* expected;
    } cases[] = {
        {{}, 0, "11+11"},
        {{},
         14,
         "0000*0000"
         "0000*0000"
         "0000*0000"
         "0000*0000"
         "0000*0000"},
        // one group (r=0); 3 symbols (r=1): A B 0; "/" (r=3); 2 symbols (r=4): 8 E
        {{0, 1, 1, 3, 14, 3, 4, 12, 9}, 0, "AB0/8E"},
        // two groups (r=1): 2 symbols, "-", 2 symbols; then the second group from zeros
        {{1, 0, 2, 1, 1, 0, 10, 7},
         0,
         "2A-6D"
         "11+11"},
    };
    for (const auto& c : cases) {
        RandomFormulaSource source = scriptedSource(c.script, c.otherwise);
        EXPECT_EQ(source.randomFormula(), c.expected);
    }
}

TEST(RandomFormula, ReseedsFromTheTickPlusAGrowingOffset) {
    std::vector<std::uint32_t> seeds;
    RandomFormulaSource source = scriptedSource({}, 0, &seeds, 1000);
    source.reseed();
    source.reseed();
    source.reseed();
    // 1000 (offset 0), then the offset grows by 100 + (1000 & 255) = 332, then by 100 + (1332 & 255) = 152.
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{1000, 1332, 1484}));
    // After three reseeds the offset already holds the next growth: 484 + 100 + (1484 & 255) = 484
    // + 100 + 204 = 788.
    EXPECT_EQ(source.offset(), 484u + 100 + (1484u & 255));

    // One formula of one group reseeds four times: groups, symbols, operator, symbols.
    seeds.clear();
    // With tick 0 the offset grows by 100, then by 100 + (100 & 255) = 200, then by 100 + (300 &
    // 255) = 144. That gives the seeds 0, 100, 300 and 444.
    RandomFormulaSource another = scriptedSource({}, 0, &seeds, 0);
    EXPECT_EQ(another.randomFormula(), "11+11");
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{0, 100, 300, 444}));
}

TEST(RandomFormula, TheTickWrapsLikeAnUptimeCounter) {
    std::vector<std::uint32_t> seeds;
    RandomFormulaSource source = scriptedSource({}, 0, &seeds, 0xFFFFFFF0u);
    source.reseed();
    source.reseed();
    // The unsigned sum wraps modulo 2^32, so 0xFFFFFFF0 plus the growth 100 + 240 becomes 324.
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{0xFFFFFFF0u, 0xFFFFFFF0u + 100 + 0xF0}));
}

TEST(RandomInteger, IsTheLowerBoundPlusTheOutputModuloTheSpan) {
    const struct {
        std::uint32_t r;
        int a;
        int b;
        int expected;
    } cases[] = {{0, 1, 5, 1}, {4, 1, 5, 5}, {5, 1, 5, 1}, {17, 2, 5, 3}, {4294967295u, 1, 15, 1},
                 {7, 3, 3, 3}};
    // The result is a + r % (b - a + 1). For example, 17 in 2..5 gives 2 + 17 % 4 = 3, 4294967295
    // % 15 = 0 gives 1, and a span of one always gives a.
    for (const auto& c : cases) {
        RandomFormulaSource source = scriptedSource({c.r});
        EXPECT_EQ(source.randomInteger(c.a, c.b), c.expected) << c.r;
    }
}

TEST(RandomFormula, SameTicksGiveTheSameFormulasThroughTheDefaultGenerator) {
    // Both sources have the same constant tick and a default generator, so they reseed with the
    // same values and must give the same formulas.
    RandomFormulaSource first([] { return 42u; }, makeDefaultGenerator());
    RandomFormulaSource second([] { return 42u; }, makeDefaultGenerator());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(first.randomFormula(), second.randomFormula());
}

// A formula drawn with its shape is the very formula (text) the same draws give as text, and its
// shape is exactly the one the search reads from that text: the same runs, weights, lengths and
// the steps traced for the same operators. Both sources count their ticks the same way.
TEST(RandomFormula, DrawnWithItsShapeItIsTheTextAndTheShapeReadFromIt) {
    std::uint32_t textTick = 7;
    std::uint32_t drawnTick = 7;
    // Both ticks start at 7 and rise by 3 on each call, so both sources see the same tick sequence
    // and therefore the same seeds.
    RandomFormulaSource asText([&] { return textTick += 3; }, makeDefaultGenerator(1));
    RandomFormulaSource drawn([&] { return drawnTick += 3; }, makeDefaultGenerator(1));
    DrawnFormula formula;
    // The leftover text checks that drawing into formula replaces its text instead of appending to
    // it.
    formula.text = "left over from an earlier formula";
    for (int i = 0; i < 200000; ++i) {
        const std::string text = asText.randomFormula();
        drawn.randomFormula(formula);
        ASSERT_EQ(formula.text, text);
        ASSERT_TRUE(formula.shaped);
        const std::optional<SearchShape> read = searchShape(text);
        const std::optional<SearchShape> fromDraw = searchShape(formula.text, formula.shape);
        ASSERT_TRUE(read && fromDraw) << text;
        ASSERT_EQ(fromDraw->steps, read->steps) << text;
        ASSERT_EQ(fromDraw->text, read->text);
        ASSERT_EQ(fromDraw->lengths, read->lengths) << text;
        // Every run slot up to kMostRuns is compared, including slots that a formula with fewer
        // runs leaves unused.
        for (std::size_t run = 0; run < SearchShape::kMostRuns; ++run) {
            ASSERT_EQ(fromDraw->runs[run].number, read->runs[run].number) << text << " run " << run;
            ASSERT_EQ(fromDraw->runs[run].weights, read->runs[run].weights) << text << " run " << run;
            ASSERT_EQ(fromDraw->runs[run].drawDependent, read->runs[run].drawDependent)
                << text << " run " << run;
        }
    }
}

} // namespace
} // namespace ql
