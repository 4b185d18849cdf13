/*
 * Tests analyseOmission. It takes newest-first grid rows, a selection and the text of a count box,
 * and returns fourteen rows of eight cells, a highlight flag per row, a clamped count and
 * newest-first trend rows. The fourteen rows are the digits 0 to 9, then 大, 小, 单 and 双. Helpers
 * build rows from results given oldest first and reverse them, so each case reads in draw order
 * while the function sees the grid's order. The cases trace runs, absences, average gaps and
 * recommendations through hand-counted draws. They then check the 大 and 单 thresholds for each
 * selection width, the clamping of the count, and the caption and mode lookups.
 */
#include "analysis/omission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql {
namespace {

// Grid rows from results given oldest first, as a reader of a draw list writes them; the grid
// holds them newest first. Issues run 20240315-001 upwards.
std::vector<GridRow> rowsOldestFirst(const std::vector<std::string>& results) {
    std::vector<GridRow> rows;
    for (std::size_t i = 0; i < results.size(); ++i) {
        char issue[32];
        // Issues number from 001 in the order given, so the last result gets the highest issue.
        std::snprintf(issue, sizeof issue, "20240315-%03zu", i + 1);
        // Inserting at the front makes the last result row 0, the newest, as the grid orders its
        // rows.
        rows.insert(rows.begin(), makeGridRow(issue, results[i]));
    }
    return rows;
}

// Indexes the eight cells of a result row, in the order the cells hold them.
enum Column {
    Label,
    Occurred,
    LongestRun,
    LongestAbsence,
    Absence,
    PreviousAbsence,
    AverageGap,
    Recommendation
};
// The four category rows follow the ten digit rows 0 to 9.
constexpr int kBigRow = 10, kSmallRow = 11, kOddRow = 12, kEvenRow = 13;

OmissionSelection caption(std::string_view text) {
    // The optional is dereferenced without a check, so only captions the lookup knows may be
    // passed here.
    return *omissionSelectionByCaption(text);
}

using Cells = std::array<std::string, 8>;

TEST(AnalyseOmission, SingleDraw) {
    // 后二分析 reads the last two digits, 3 and 7, and a count of "1" analyses that single draw.
    const OmissionResult r = analyseOmission(rowsOldestFirst({"12337"}), caption("后二分析"), "1");
    EXPECT_EQ(r.count, 1);
    // Digit 3 came in the one draw: one draw per occurrence gives average gap 1, and with no
    // current absence the recommendation is 0.
    EXPECT_EQ(r.rows[3], (Cells{"3", "1", "1", "0", "0", "0", "1", "0"}));
    EXPECT_EQ(r.rows[7], (Cells{"7", "1", "1", "0", "0", "0", "1", "0"}));
    // 0 never came, so it has been absent for the one draw, has no average gap and gets
    // recommendation 100. It is highlighted while 3 is not.
    EXPECT_EQ(r.rows[0], (Cells{"0", "0", "0", "1", "1", "0", "0", "100"}));
    // 37 is below 50, so it counts as 小 and as odd.
    EXPECT_EQ(r.rows[kSmallRow], (Cells{"小", "1", "1", "0", "0", "0", "1", "0"}));
    EXPECT_EQ(r.rows[kOddRow], (Cells{"单", "1", "1", "0", "0", "0", "1", "0"}));
    EXPECT_EQ(r.rows[kBigRow][Occurred], "0");
    EXPECT_EQ(r.rows[kEvenRow][Label], "双");
    EXPECT_FALSE(r.highlighted[3]);
    EXPECT_TRUE(r.highlighted[0]);
}

TEST(AnalyseOmission, RunsAndAbsencesOfOnePosition) {
    // 个位 over last digits 3, 3, 5, 3, oldest first.
    const OmissionResult r =
        analyseOmission(rowsOldestFirst({"00003", "11113", "22225", "33333"}), caption("个位"), "4");
    // 3 came three times in four draws. Its longest run is 2. One absence lies between, which is
    // both its longest and its previous absence, and there is none now. 4 draws over 3 occurrences
    // gives the gap 1.33.
    EXPECT_EQ(r.rows[3], (Cells{"3", "3", "2", "1", "0", "1", "1.33", "0"}));
    // 5 came once, in the second-newest draw. It was absent for two draws before that and one
    // since, so longest 2, now 1, previous 2. 4 draws over 1 occurrence gives gap 4, and absence 1
    // over gap 4 is 0.25, shown as 25.
    EXPECT_EQ(r.rows[5], (Cells{"5", "1", "1", "2", "1", "2", "4", "25"}));
    // 大 from 5 up: 3, 3, 5, 3 is 小, 小, 大, 小.
    EXPECT_EQ(r.rows[kBigRow], (Cells{"大", "1", "1", "2", "1", "2", "4", "25"}));
    EXPECT_EQ(r.rows[kSmallRow], (Cells{"小", "3", "2", "1", "0", "1", "1.33", "0"}));
    // Every last digit is odd, so 单 runs through all four draws.
    EXPECT_EQ(r.rows[kOddRow], (Cells{"单", "4", "4", "0", "0", "0", "1", "0"}));
    // 双 never came: it has been absent all four draws and is recommended at 100.
    EXPECT_EQ(r.rows[kEvenRow], (Cells{"双", "0", "0", "4", "4", "0", "0", "100"}));
}

// Both 3 and 7 occur in every draw, yet a run grows only while the selected text repeats that of
// the draw before, "37" after "37" but not "73" after "37".
TEST(AnalyseOmission, RunsRestartWhenTheSelectionTextChanges) {
    const struct {
        std::vector<std::string> results;
        const char* longestRunOf3;
        const char* longestRunOf7;
    } cases[] = {
        {{"00037", "00073"}, "1", "1"},
        {{"00037", "00037"}, "2", "2"},
        {{"00037", "00073", "00073"}, "2", "2"},
    };
    for (const auto& c : cases) {
        // A count of "100" covers every draw of each case.
        const OmissionResult r = analyseOmission(rowsOldestFirst(c.results), caption("后二分析"), "100");
        // Occurrence counts each draw containing the digit, whatever its place in the selection.
        EXPECT_EQ(r.rows[3][Occurred], std::to_string(c.results.size()));
        EXPECT_EQ(r.rows[3][LongestRun], c.longestRunOf3) << c.results.size();
        EXPECT_EQ(r.rows[7][LongestRun], c.longestRunOf7) << c.results.size();
    }
}

// Each pair sits just below and at half the range of its width, for example 49 and 50 of 100 for
// 后二. 大 starts at the half, and 单 follows the parity of the selected number.
TEST(AnalyseOmission, BigSmallOddEvenThresholds) {
    const struct {
        const char* selection;
        const char* result;
        bool big;
        bool odd;
    } cases[] = {
        {"后三分析", "12499", false, true},  {"后三分析", "12500", true, false},
        {"后二分析", "00049", false, true},  {"后二分析", "00050", true, false},
        {"后一分析", "00004", false, false}, {"后一分析", "00005", true, true},
        {"五星分析", "49999", false, true},  {"五星分析", "50000", true, false},
        {"后四分析", "05000", true, false},  {"万位", "50000", true, true},
        {"千位", "04000", false, false},     {"后三分析", "00037", false, true}, // "037" reads as 37
    };
    for (const auto& c : cases) {
        const OmissionResult r = analyseOmission(rowsOldestFirst({c.result}), caption(c.selection), "1");
        EXPECT_EQ(r.rows[kBigRow][Occurred], c.big ? "1" : "0") << c.selection << " " << c.result;
        EXPECT_EQ(r.rows[kSmallRow][Occurred], c.big ? "0" : "1") << c.selection << " " << c.result;
        EXPECT_EQ(r.rows[kOddRow][Occurred], c.odd ? "1" : "0") << c.selection << " " << c.result;
        EXPECT_EQ(r.rows[kEvenRow][Occurred], c.odd ? "0" : "1") << c.selection << " " << c.result;
    }
}

// A hundred 个位 draws of 0 with the digit 7 at the given draw ages (0 is the newest draw).
std::vector<GridRow> sevensAt(std::vector<int> ages) {
    // After rowsOldestFirst reverses the list, index 99 is the newest draw, so age a lands at 99 -
    // a.
    std::vector<std::string> results(100, "00000");
    for (const int age : ages)
        results[static_cast<std::size_t>(99 - age)] = "00007";
    return rowsOldestFirst(results);
}

// Ten sevens in a hundred draws give the average gap 100 / 10 = 10. The recommendation is the
// current absence, the youngest age, over that gap times 100: age 15 gives 150 and age 8 gives 80.
// The cases show 90 highlighted and 80 not.
TEST(AnalyseOmission, RecommendationValues) {
    const struct {
        std::vector<int> ages;
        const char* averageGap;
        const char* recommendation;
        bool highlighted;
    } cases[] = {
        {{15, 20, 25, 30, 35, 40, 45, 50, 55, 60}, "10", "150", true},
        {{8, 20, 25, 30, 35, 40, 45, 50, 55, 60}, "10", "80", false},
        {{9, 20, 25, 30, 35, 40, 45, 50, 55, 60}, "10", "90", true},
        {{57, 80}, "50", "114", true},      // 1.14 times 100 shows as 114
        {{1, 20, 40}, "33.33", "3", false}, // 1 / 33.33 rounds to 0.03
        {{}, "0", "100", true},             // never seen
    };
    for (const auto& c : cases) {
        const OmissionResult r = analyseOmission(sevensAt(c.ages), caption("个位"), "100");
        EXPECT_EQ(r.rows[7][AverageGap], c.averageGap) << c.recommendation;
        EXPECT_EQ(r.rows[7][Recommendation], c.recommendation);
        EXPECT_EQ(r.highlighted[7], c.highlighted) << c.recommendation;
    }
}

TEST(AnalyseOmission, CountAboveTheDrawsLoadedIsLowered) {
    std::vector<std::string> results;
    for (int i = 0; i < 60; ++i)
        results.push_back("0000" + std::to_string(i % 10));
    // Sixty draws end in 0 to 9 in turn. A count of 100 is lowered to the 60 loaded and written
    // back as the count text.
    const OmissionResult r = analyseOmission(rowsOldestFirst(results), caption("个位"), "100");
    EXPECT_EQ(r.countText, "60");
    EXPECT_EQ(r.count, 60);
    ASSERT_EQ(r.trend.size(), 60u);
    // Trend headings are the last three characters of each issue, newest first.
    EXPECT_EQ(r.trend.front().heading, "060");
    EXPECT_EQ(r.trend.back().heading, "001");
    // The digit 9 ends six of the sixty draws.
    EXPECT_EQ(r.rows[9][Occurred], "6");

    // Within the draws loaded the box keeps its text, fractions truncate.
    const OmissionResult within = analyseOmission(rowsOldestFirst(results), caption("个位"), "20.9");
    EXPECT_EQ(within.countText, "20.9");
    EXPECT_EQ(within.count, 20);
    EXPECT_EQ(within.trend.size(), 20u);

    // With no rows at all, both the count and its text become 0.
    const OmissionResult none = analyseOmission({}, caption("个位"), "100");
    EXPECT_EQ(none.countText, "0");
    EXPECT_EQ(none.count, 0);
}

TEST(AnalyseOmission, NonNumericCountAnalysesNothing) {
    // A count that is not a number keeps its text as typed and analyses no draw, so every category
    // reads as never seen.
    const OmissionResult r = analyseOmission(rowsOldestFirst({"12345", "67890"}), caption("五星分析"), "abc");
    EXPECT_EQ(r.countText, "abc");
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.trend.empty());
    for (int i = 0; i < kOmissionCategories; ++i) {
        const Cells& cells = r.rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(cells[Occurred], "0");
        EXPECT_EQ(cells[LongestAbsence], "0");
        EXPECT_EQ(cells[AverageGap], "0");
        EXPECT_EQ(cells[Recommendation], "100");
        EXPECT_TRUE(r.highlighted[static_cast<std::size_t>(i)]);
    }
}

TEST(AnalyseOmission, TrendRowsMarkTheDigitsOfEachSelection) {
    const OmissionResult r =
        analyseOmission(rowsOldestFirst({"99037", "12373", "55555"}), caption("后二分析"), "2");
    ASSERT_EQ(r.trend.size(), 2u);
    EXPECT_EQ(r.trend[0].heading, "003");
    // A cell holds the digit's own text where the selected digits contain it, so "55" marks 5
    // once.
    EXPECT_EQ(r.trend[0].cells, (std::array<std::string, 10>{"", "", "", "", "", "5", "", "", "", ""}));
    EXPECT_EQ(r.trend[1].heading, "002");
    EXPECT_EQ(r.trend[1].cells, (std::array<std::string, 10>{"", "", "", "3", "", "", "", "7", "", ""}));
}

TEST(OmissionSelection, CaptionsAndModes) {
    const struct {
        const char* caption;
        OmissionMode mode;
        int k;
    } cases[] = {
        {"个位", OmissionMode::Positional, 1},
        {"万位", OmissionMode::Positional, 5},
        {"后一分析", OmissionMode::Anywhere, 1},
        {"五星分析", OmissionMode::Anywhere, 5},
    };
    for (const auto& c : cases) {
        // k counts positions from the right, 个位 1 and 万位 5. The 分析 captions read the last k digits
        // in any place.
        const auto selection = omissionSelectionByCaption(c.caption);
        ASSERT_TRUE(selection.has_value()) << c.caption;
        EXPECT_EQ(selection->mode, c.mode);
        EXPECT_EQ(selection->k, c.k);
    }
    // 六星分析 has no selection, and "x" has no mode.
    EXPECT_FALSE(omissionSelectionByCaption("六星分析").has_value());
    EXPECT_EQ(omissionModeByText("不定位"), OmissionMode::Anywhere);
    EXPECT_FALSE(omissionModeByText("x").has_value());
}

} // namespace
} // namespace ql
