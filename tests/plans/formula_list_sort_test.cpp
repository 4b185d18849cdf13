#include "plans/formula_list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ql {
namespace {

std::vector<std::string> sorted(std::vector<std::string> cells, const FormulaListSort& sort) {
    std::stable_sort(cells.begin(), cells.end(), [&](const std::string& a, const std::string& b) {
        return sort.before(formulaListSortKey(a), formulaListSortKey(b));
    });
    return cells;
}

TEST(FormulaListSort, KeysCompareTheFirstFourDecimals) {
    const struct {
        const char* text;
        long long key;
    } cases[] = {
        {"92.31", 923100},    {"92.3100", 923100}, {"92.3101", 923101},
        {"92.31004", 923100}, {"01258", 12580000}, {"100", 1000000},
        {"A+B", 0},           {"25BE+1", 250000},  {"", 0},
        {"-3", -30000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formulaListSortKey(c.text), c.key) << c.text;
}

TEST(FormulaListSort, TheDirectionIsSharedByEveryColumn) {
    FormulaListSort sort;
    sort.click(1); // 准确率, first click: ascending
    EXPECT_EQ(sorted({"100", "90", "92.31"}, sort), (std::vector<std::string>{"90", "92.31", "100"}));
    sort.click(1); // second click on it: descending
    EXPECT_EQ(sorted({"90", "100", "92.31"}, sort), (std::vector<std::string>{"100", "92.31", "90"}));

    FormulaListSort other;
    other.click(1);
    other.click(3); // 已开 after 准确率: descending, the direction bit is shared
    EXPECT_FALSE(other.ascending());
    EXPECT_EQ(sorted({"0", "3", "1"}, other), (std::vector<std::string>{"3", "1", "0"}));
}

TEST(FormulaListSort, HeaderMarksFollowTheLastSortedColumn) {
    FormulaListSort sort;
    EXPECT_FALSE(sort.marksAssigned());
    const struct {
        int click;
        std::vector<int> marks; // of columns 0 to 3 after the click
    } steps[] = {
        {0, {0, -1, -1, -1}}, // the last sorted column starts as 0: its mark turns 0
        {0, {1, -1, -1, -1}}, // again: 0 becomes 1
        {2, {-1, -1, 1, -1}}, // another column: 1 because the last column's mark was not 0
        {2, {-1, -1, 0, -1}}, // again: 1 becomes 0
        {3, {-1, -1, -1, 0}}, // another column: 0 because the last column's mark was 0
    };
    for (const auto& step : steps) {
        sort.click(step.click);
        std::vector<int> marks;
        for (int column = 0; column < 4; ++column)
            marks.push_back(sort.mark(column));
        EXPECT_EQ(marks, step.marks) << "click on " << step.click;
    }
    EXPECT_TRUE(sort.marksAssigned());
}

} // namespace
} // namespace ql
