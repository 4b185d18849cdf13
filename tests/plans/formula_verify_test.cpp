#include "formula/formula_digits.h"
#include "formula/random_formula.h"
#include "plans/formula_verify.h"
#include "plans/plan_run.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace ql {
namespace {

std::vector<GridRow> makeRows(const std::vector<std::string>& resultsNewestFirst) {
    std::vector<GridRow> rows;
    int serial = 500;
    for (const std::string& result : resultsNewestFirst)
        rows.push_back(makeGridRow("20240315-" + std::to_string(serial--), result));
    return rows;
}

// A reproducible history of `count` draws.
std::vector<std::string> generatedResults(int count, unsigned seed) {
    std::vector<std::string> results;
    for (int i = 0; i < count; ++i) {
        std::string result;
        for (int d = 0; d < 5; ++d) {
            seed = seed * 1103515245u + 12345u;
            result += static_cast<char>('0' + (seed >> 16) % 10);
        }
        results.push_back(result);
    }
    return results;
}

Verification verify(const std::vector<GridRow>& rows, int startItem, const std::string& kind,
                    const std::string& formula, int codes, double periods,
                    FormulaPath path = FormulaPath::Compiled) {
    return verifyFormula(rows, startItem, FamilyRule(kind, kind), PreparedFormula(formula, path), codes,
                         periods);
}

// The search's period rule and the plan run settle the same periods for whole period lengths.
TEST(FormulaVerify, AgreesWithThePlanRun) {
    const auto rows = makeRows(generatedResults(100, 7));
    const std::vector<std::string> kinds{"个位计划", "后二计划", "五星计划", "后三杀胆",
                                         "个位杀胆", "五星毒胆", "后二毒胆", "龙虎万千",
                                         "龙虎百个", "十位单双", "万位大小"};
    const std::vector<std::string> formulas{"ABCDE", "25BE+D445/C1662", "A*B-C", "E7"};
    for (const std::string& kind : kinds)
        for (const std::string& formula : formulas)
            for (int periods = 1; periods <= 4; ++periods)
                for (int startItem : {23, 93, 102}) {
                    // The plan run on the reference path, the verification on the compiled one.
                    PlanRunRequest request{rows,    startItem, kind,    kind,
                                           formula, 3,         periods, lotteryByCode("cqssc")};
                    request.path = FormulaPath::Literal;
                    const auto run = runPlan(request);
                    ASSERT_TRUE(run);
                    const Verification v = verify(rows, startItem, kind, formula, 3, periods);
                    const std::string where = kind + " " + formula + " P" + std::to_string(periods);
                    EXPECT_EQ(v.counters.hits, run->hits) << where;
                    EXPECT_EQ(v.counters.misses, run->misses) << where;
                    EXPECT_EQ(v.codes, run->pending.codes) << where;
                    EXPECT_EQ(v.openDraws, run->pending.ordinal - 1) << where;
                    // Streaks from the settled verdicts, oldest first.
                    SearchCounters expected;
                    for (const SettledPlan& plan : run->settled) {
                        if (plan.hit) {
                            expected.missStreak = 0;
                            expected.maxHitStreak = std::max(expected.maxHitStreak, ++expected.hitStreak);
                        } else {
                            expected.hitStreak = 0;
                            expected.maxMissStreak = std::max(expected.maxMissStreak, ++expected.missStreak);
                        }
                    }
                    EXPECT_EQ(v.counters.hitStreak, expected.hitStreak) << where;
                    EXPECT_EQ(v.counters.maxHitStreak, expected.maxHitStreak) << where;
                    EXPECT_EQ(v.counters.missStreak, expected.missStreak) << where;
                    EXPECT_EQ(v.counters.maxMissStreak, expected.maxMissStreak) << where;
                }
}

TEST(FormulaVerify, RecentTwentyReplaysTwentyDraws) {
    const auto rows = makeRows(generatedResults(30, 3));
    const Verification v = verify(rows, 23, "后三计划", "ABCDE", 5, 1);
    EXPECT_EQ(v.counters.hits + v.counters.misses, 20);
    EXPECT_EQ(v.openDraws, 0);
    // The first codes come from row 21: with P = 1 the codes after the last period come from row 1.
    EXPECT_EQ(v.codes, formulaDigits("ABCDE", rows[0].result, 5));
}

TEST(FormulaVerify, KillPeriodContinuesThenEndsWithAMiss) {
    // Codes 37; 12343 (个位 3 occurs) continues the period, 55557 (个位 7 occurs) ends it.
    const auto rows = makeRows({"55557", "12343", "00000"});
    const Verification v = verify(rows, 5, "个位杀胆", "37", 2, 2);
    EXPECT_EQ(v.counters, (SearchCounters{0, 1, 0, 0, 1, 1}));
    EXPECT_EQ(v.openDraws, 0);
}

TEST(FormulaVerify, PoisonHitTakesTheNextCodesFromTheHittingDraw) {
    // 1245 over 00000 gives 01245; 98745 holds 4 at 十位, a hit; the next codes come from 98745.
    const auto rows = makeRows({"98745", "00000"});
    const Verification v = verify(rows, 4, "后二毒胆", "1245", 5, 4);
    EXPECT_EQ(v.counters, (SearchCounters{1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(v.codes, "12459");
}

TEST(FormulaVerify, OpenPeriodCountsItsReplayedDraws) {
    // Codes 12345, P = 4: row 4 hits, rows 3..1 hold 9s: the open period has replayed 3 draws.
    const auto rows = makeRows({"00009", "00009", "00009", "00001", "00000"});
    const Verification v = verify(rows, 7, "个位计划", "12345", 5, 4);
    EXPECT_EQ(v.counters, (SearchCounters{1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(v.openDraws, 3);
}

TEST(FormulaVerify, AWindowTheRowsCannotHoldCompletesNothing) {
    const auto rows = makeRows({"12345", "12345"});
    EXPECT_FALSE(hasAccuracy(verify(rows, 5, "个位计划", "ABCDE", 5, 1).counters));
    EXPECT_FALSE(hasAccuracy(verify(rows, 2, "个位计划", "ABCDE", 5, 1).counters));
}

TEST(FormulaVerify, UnusualPeriodLengthsEnd) {
    const auto rows = makeRows({"00009", "00001", "00009", "00001", "00000"});
    // Zero: periods end only by a hit.
    const Verification zero = verify(rows, 7, "个位计划", "12345", 5, 0);
    EXPECT_EQ(zero.counters.hits, 2);
    EXPECT_EQ(zero.counters.misses, 0);
    // Below zero no draw is ever tested; the replay stops instead of spinning.
    EXPECT_FALSE(hasAccuracy(verify(rows, 7, "个位计划", "12345", 5, -1).counters));
}

// The reference path and the compiled one give the same counters and codes for formulas of
// every kind the compiler meets: literals, brackets, names, comparisons, joins, divisions by zero.
TEST(FormulaVerify, CompiledAndReferencePathsAgree) {
    const auto rows = makeRows(generatedResults(100, 11));
    const std::vector<std::string> formulas{"25BE+D445/C1662",
                                            "(A+B)*C-D/E",
                                            "A/0+B",
                                            "A==B",
                                            "\"1\"$E",
                                            "x+A",
                                            "-A%3",
                                            "A\\-7",
                                            "1 + B",
                                            "ＡＢ",
                                            "A*B*C*D*E*99999*99999"};
    for (const std::string kind : {"个位计划", "后三杀胆", "五星毒胆", "龙虎万百", "百位单双", "千位大小"})
        for (const std::string& formula : formulas) {
            const Verification literal = verify(rows, 93, kind, formula, 5, 3, FormulaPath::Literal);
            const Verification compiled = verify(rows, 93, kind, formula, 5, 3, FormulaPath::Compiled);
            EXPECT_EQ(compiled.counters, literal.counters) << kind << " " << formula;
            EXPECT_EQ(compiled.codes, literal.codes) << kind << " " << formula;
            EXPECT_EQ(compiled.openDraws, literal.openDraws) << kind << " " << formula;
        }
}

// A replay that ends early once the threshold is out of reach lists exactly the formulas, with
// exactly the counters and codes, that a full replay lists; and it does end early for some. With
// the rows' hit tests worked out beforehand, as the search does, it counts the same (it then
// tests a whole period's draws at once).
TEST(FormulaVerify, EndingBelowTheThresholdListsWhatAFullReplayLists) {
    const auto rows = makeRows(generatedResults(120, 5));
    std::uint32_t tick = 0;
    RandomFormulaSource source([&tick] { return tick += 7; }, makeDefaultGenerator(3));
    int listed = 0;
    int endedEarly = 0;
    for (int n = 0; n < 300; ++n) {
        const PreparedFormula formula(source.randomFormula());
        for (const std::string kind : {"个位计划", "后三计划", "五星杀胆", "十位单双"}) {
            const FamilyRule rule(kind, kind);
            // The search's way: the rows' hit tests worked out beforehand.
            const auto tests = digitHitTests(rows, rule);
            for (const double threshold : {0.0, 40.0, 50.0, 55.0, 66.67, 70.0, 100.0})
                for (const double periods : {1.0, 3.0, 4.0}) {
                    const Verification full = verifyFormula(rows, 93, rule, formula, 5, periods);
                    const Verification early = verifyFormula(rows, 93, rule, formula, 5, periods, threshold);
                    const Verification searched =
                        verifyFormula(rows, 93, rule, formula, 5, periods, threshold, tests);
                    EXPECT_EQ(searched.counters, early.counters);
                    EXPECT_EQ(searched.codes, early.codes);
                    EXPECT_EQ(searched.belowThreshold, early.belowThreshold);
                    const std::string where = formula.text() + " " + kind + " " + std::to_string(threshold);
                    ASSERT_EQ(reachesThreshold(early, threshold), reachesThreshold(full, threshold)) << where;
                    endedEarly += early.belowThreshold;
                    if (!early.belowThreshold) {
                        EXPECT_EQ(early.counters, full.counters) << where;
                        EXPECT_EQ(early.codes, full.codes) << where;
                        EXPECT_EQ(early.openDraws, full.openDraws) << where;
                    }
                    listed += reachesThreshold(full, threshold);
                }
        }
    }
    EXPECT_GT(listed, 0);
    EXPECT_GT(endedEarly, 0);
}

// The block path replays exactly as the one-draw path: the same counters, codes, open draws and
// early ends, whichever rows its blocks take (consecutive ones for the plan types whose periods
// mostly end early, a period length apart for those whose periods mostly run full), on every
// kernel the processor runs, with formulas of every shape and draws the blocks do not take.
TEST(FormulaVerify, BlockReplayAgreesWithTheOneDrawReplay) {
    auto results = generatedResults(120, 9);
    results[40] = "12a45"; // a draw blocks leave to the one-draw path
    const auto rows = makeRows(results);
    std::uint32_t tick = 0;
    RandomFormulaSource source([&tick] { return tick += 5; }, makeDefaultGenerator(4));
    std::vector<std::string> formulas{"ABCDE",
                                      "A/0+B",
                                      "A==B",
                                      "x+A",
                                      "A\\-7",
                                      "1 + B",
                                      "A-A",
                                      "E/B0",
                                      "A*B*C*D*E*99999*99999*99999",
                                      "10000000000005*A"};
    for (int n = 0; n < 60; ++n)
        formulas.push_back(source.randomFormula());
    for (const auto& [set, name] : block_kernel::kInstructionSets) {
        const block_kernel::Kernel kernel = block_kernel::kernel(set);
        if (!kernel)
            continue;
        BlockReplay blocks(rows, kernel);
        for (const std::string kind :
             {"五星计划", "个位计划", "后三计划", "五星杀胆", "龙虎万百", "十位单双"}) {
            const FamilyRule rule(kind, kind);
            const auto tests = digitHitTests(rows, rule);
            for (const std::string& text : formulas) {
                const PreparedFormula formula(text);
                blocks.formula().assign(text);
                for (const auto& [periods, threshold, startItem] :
                     {std::tuple{4.0, 90.0, 93}, {1.0, 0.0, 102}, {3.0, 50.0, 23}, {2.5, 60.0, 93}}) {
                    const Verification one =
                        verifyFormula(rows, startItem, rule, formula, 5, periods, threshold, tests);
                    const Verification block =
                        verifyFormula(blocks, startItem, rule, 5, periods, threshold, tests);
                    const std::string where = text + " " + kind + " " + std::to_string(periods);
                    ASSERT_EQ(block.counters, one.counters) << where;
                    ASSERT_EQ(block.codes, one.codes) << where;
                    ASSERT_EQ(block.openDraws, one.openDraws) << where;
                    ASSERT_EQ(block.belowThreshold, one.belowThreshold) << where;
                }
            }
        }
    }
}

// What the search benchmark prints of the block path: a replay reads one row for its first codes
// and one after each period it ends (none after the miss that ends it below the threshold), and
// every row it reads was worked out in one of its blocks.
TEST(FormulaVerify, BlockReplayCountsTheRowsItReadsAndWorksOut) {
    const auto rows = makeRows(generatedResults(120, 11));
    std::uint32_t tick = 0;
    RandomFormulaSource source([&tick] { return tick += 3; }, makeDefaultGenerator(5));
    BlockReplay blocks(rows);
    int endedEarly = 0;
    for (const std::string kind : {"个位计划", "后三计划"}) {
        const FamilyRule rule(kind, kind);
        const auto tests = digitHitTests(rows, rule);
        for (int n = 0; n < 40; ++n) {
            blocks.formula().assign(source.randomFormula());
            for (const auto& [periods, threshold] : {std::pair{4.0, 90.0}, {2.5, 0.0}, {1.0, 50.0}}) {
                const BlockReplay::Usage before = blocks.usage();
                const Verification v = verifyFormula(blocks, 93, rule, 5, periods, threshold, tests);
                const BlockReplay::Usage after = blocks.usage();
                const std::uint64_t read = after.rowsRead - before.rowsRead;
                const std::uint64_t workedOut = after.rowsWorkedOut - before.rowsWorkedOut;
                const std::uint64_t blockCount = after.blocks - before.blocks;
                const std::string where = blocks.formula().text() + " " + kind + " " + std::to_string(periods);
                EXPECT_EQ(read, static_cast<std::uint64_t>(v.counters.hits + v.counters.misses +
                                                           (v.belowThreshold ? 0 : 1)))
                    << where;
                EXPECT_GE(workedOut, read) << where;
                EXPECT_LE(workedOut, blockCount * BlockFormula::kBlockDraws) << where;
                EXPECT_GT(blockCount, 0u) << where;
                endedEarly += v.belowThreshold;
            }
        }
    }
    EXPECT_GT(endedEarly, 0);
}

TEST(FormulaVerify, FoundRowColumns) {
    Verification v;
    v.counters = {12, 1, 3, 7, 0, 1};
    v.codes = "01258";
    v.openDraws = 2;
    const FoundRowTexts expected{"ABCDE", "92.31", "01258", "2", "7", "3", "1", "0"};
    const FoundRow row = foundRow("ABCDE", v);
    EXPECT_EQ(row.texts(), expected);
    EXPECT_EQ(FoundRow::fromTexts(expected), row);
}

// A saved list reads back into numbers only where writing them again gives the very same texts;
// anything else is kept as it stands.
TEST(FormulaVerify, FoundRowFromTexts) {
    const std::vector<std::pair<FoundRowTexts, bool>> cases{
        {{"A+B", "100", "龙", "0", "1", "1", "0", "0"}, true},
        {{"A+B", "66.67", "", "3", "0", "0", "2", "2"}, true},
        {{"A+B", "92.310", "1", "0", "1", "1", "0", "0"}, false}, // not the shortest form
        {{"A+B", "92.31", "1", "01", "1", "1", "0", "0"}, false}, // a leading zero
        {{"A+B", "x", "1", "0", "1", "1", "0", "0"}, false},
        {{"A+B", "90", "1", "0", "1", "1", "0", ""}, false},
        {{"A+B", "90", "1", "0", "99999999999", "1", "0", "0"}, false}, // beyond 32 bits
    };
    for (const auto& [texts, compact] : cases) {
        const std::optional<FoundRow> row = FoundRow::fromTexts(texts);
        EXPECT_EQ(row.has_value(), compact) << texts[1] << " " << texts[3];
        if (row) {
            EXPECT_EQ(row->texts(), texts);
        }
    }
}

} // namespace
} // namespace ql
