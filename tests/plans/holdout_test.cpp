#include "plans/holdout.h"

#include "plans/formula_verify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql {
namespace {

// Draws 0000d, newest first, for the given 个位 digits.
std::vector<GridRow> rowsEndingIn(const std::string& lastDigitsNewestFirst) {
    std::vector<GridRow> rows;
    int serial = 300;
    for (const char digit : lastDigitsNewestFirst)
        rows.push_back(makeGridRow("20240315-" + std::to_string(serial--), std::string("0000") + digit));
    return rows;
}

TEST(Holdout, DrawsAreTheWindowsLengthOrWhatTheGridHoldsBeforeIt) {
    struct Case {
        std::size_t rows;
        int startItem;
        int draws;
    };
    const Case cases[] = {
        {100, 23, 20}, // 最近20期: twenty earlier draws fit
        {100, 93, 9},  // 90 in the window, 9 before it and one for the first codes
        {41, 23, 20},  {40, 23, 19}, {22, 23, 1}, {21, 23, 0}, {10, 23, 0}, {100, 3, 0}, {0, 23, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holdoutDraws(c.rows, c.startItem), c.draws)
            << c.rows << " rows, start item " << c.startItem;
}

TEST(Holdout, ReplaysTheDrawsJustBeforeTheWindow) {
    // Window rows 1-4 all end in 1; rows 5-8 (the hold-out) alternate; row 9 gives the first codes.
    const std::vector<GridRow> rows = rowsEndingIn("111110100");
    const FamilyRule rule("个位计划", "个位计划");
    const PreparedFormula formula("1"); // the codes are "1" whatever the draw
    const int startItem = 7;
    EXPECT_EQ(verifyFormula(rows, startItem, rule, formula, 1, 1).counters.hits, 4);
    EXPECT_EQ(holdoutAccuracy(rows, startItem, 4, rule, formula, 1, 1), 50.0f);
    EXPECT_EQ(holdoutAccuracy(rows, startItem, 1, rule, formula, 1, 1), 100.0f); // row 5 alone
    EXPECT_EQ(holdoutAccuracy(rows, startItem, 2, rule, formula, 1, 1), 50.0f);  // rows 6, 5
    // Periods of three draws: rows 8-6 (a hit at row 7), then rows 5 on (a hit at once).
    EXPECT_EQ(holdoutAccuracy(rows, startItem, 4, rule, formula, 1, 3), 100.0f);
}

TEST(Holdout, NothingWhenNoPeriodCompletesOrTheRowsCannotHoldIt) {
    const std::vector<GridRow> rows = rowsEndingIn("111110100");
    const FamilyRule rule("个位计划", "个位计划");
    const PreparedFormula formula("2"); // never hits these draws
    // Four draws of a five-draw period: the period stays open.
    EXPECT_FALSE(holdoutAccuracy(rows, 7, 4, rule, formula, 1, 5));
    EXPECT_EQ(holdoutAccuracy(rows, 7, 4, rule, formula, 1, 4), 0.0f);
    EXPECT_FALSE(holdoutAccuracy(rows, 7, 5, rule, formula, 1, 1)); // no row left for the first codes
    EXPECT_FALSE(holdoutAccuracy(rows, 7, 0, rule, formula, 1, 1));
    EXPECT_FALSE(holdoutAccuracy(rows, 7, -3, rule, formula, 1, 1));
    EXPECT_FALSE(holdoutAccuracy(rows, 2, 4, rule, formula, 1, 1));
    EXPECT_FALSE(holdoutAccuracy({}, 23, 20, rule, formula, 1, 1));
}

} // namespace
} // namespace ql
