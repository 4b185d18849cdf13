/*
 * Checks the bar-separated text that holds a plan kind's six settings, and how a start choice maps
 * to a grid item. buildPlanSettingsText joins startItem, periods, formula, codes, positionItem and
 * accuracy with bars. parsePlanSettingsText reads them back, or reports a fallback when the text
 * has fewer than six parts. startChoiceItem turns a chosen start text into the item the run starts
 * from.
 */
#include "plans/plan_settings.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(PlanSettingsText, BuiltWithSixFieldsAndNoTrailingBar) {
    // Empty fields keep their bars, so a built text always holds five bars, and a negative start
    // item is written as it is.
    EXPECT_EQ(buildPlanSettingsText({20, "2", "ABCDE", "5", 0, "90"}), "20|2|ABCDE|5|0|90");
    EXPECT_EQ(buildPlanSettingsText({63, "", "", "", 3, ""}), "63||||3|");
    // What is built reads back the same.
    const PlanSettings settings{-1, "4", "A*B", "5", 8, "66.67"};
    const PlanSettingsLoad load = parsePlanSettingsText(buildPlanSettingsText(settings));
    ASSERT_FALSE(load.usesFallback());
    EXPECT_EQ(load.settings->startItem, -1);
    EXPECT_EQ(load.settings->formula, "A*B");
    EXPECT_EQ(load.settings->positionItem, 8);
    EXPECT_EQ(load.settings->accuracy, "66.67");
}

TEST(PlanSettingsText, SixPartsOrMoreSetEveryControl) {
    struct Case {
        std::string_view text;
        PlanSettings expected;
    };
    const Case cases[] = {
        {"20|2|ABCDE|5|0|90", {20, "2", "ABCDE", "5", 0, "90"}},
        {"1|2|ABCDE2222|5|0|90|extra|more", {1, "2", "ABCDE2222", "5", 0, "90"}},
        {"x|4|A+B|3|y|80", {0, "4", "A+B", "3", 0, "80"}},    // items that are not numbers read 0
        {"43.9|4|A|3|2abc|80", {43, "4", "A", "3", 2, "80"}}, // numeric prefix, truncated
        {"||||||", {0, "", "", "", 0, ""}}, // six bars: six empty parts, the last bar adds none
        {"5|||||x", {5, "", "", "", 0, "x"}},
    };
    // Every field is compared one by one, so a failure names the control that reads wrong.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PlanSettingsLoad load = parsePlanSettingsText(c.text);
        ASSERT_FALSE(load.usesFallback());
        EXPECT_EQ(load.settings->startItem, c.expected.startItem);
        EXPECT_EQ(load.settings->periods, c.expected.periods);
        EXPECT_EQ(load.settings->formula, c.expected.formula);
        EXPECT_EQ(load.settings->codes, c.expected.codes);
        EXPECT_EQ(load.settings->positionItem, c.expected.positionItem);
        EXPECT_EQ(load.settings->accuracy, c.expected.accuracy);
    }
}

TEST(PlanSettingsText, FewerPartsFallBackToTheFortyIssueChoice) {
    // A bar at the very end gives no empty last part, so "a|b|c|d|e|" has five parts: settings
    // saved with an empty 准确率 load as the fallback.
    for (std::string_view text : {"", "20", "20|2|ABCDE|5|0", "20|2|ABCDE|5|0|", "||||", "|||||"}) {
        const PlanSettingsLoad load = parsePlanSettingsText(text);
        EXPECT_TRUE(load.usesFallback()) << text;
    }
    // With no settings, choice index 1, 最近40期, is used, and on 100 items it moves to item 43.
    EXPECT_EQ(PlanSettingsLoad::kStartChoiceWithoutSettings, 1);
    EXPECT_EQ(startChoiceItem(kStartChoices[PlanSettingsLoad::kStartChoiceWithoutSettings], 1, 100), 43);
}

TEST(StartChoice, FixedChoicesMoveToTheirGridRow) {
    struct Case {
        std::string_view text;
        int chosen;
        int itemCount;
        int expected;
    };
    // A fixed choice of N periods gives item N + 3 when itemCount is above N + 3. When the grid is
    // shorter, 最近90期 falls back to the last item, itemCount - 1, while the other fixed choices
    // give -1. Any other text returns the chosen index as it stands.
    const Case cases[] = {
        {"最近20期", 0, 100, 23}, {"最近40期", 1, 100, 43},      {"最近60期", 2, 100, 63},
        {"最近90期", 3, 100, 93}, {"最近90期", 3, 94, 93},       {"最近90期", 3, 93, 92},
        {"最近90期", 3, 63, 62},  {"最近60期", 2, 63, -1},       {"最近60期", 2, 64, 63},
        {"最近20期", 0, 4, -1},   {"20240101-012", 30, 100, 30}, {"最近90期", 3, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startChoiceItem(c.text, c.chosen, c.itemCount), c.expected)
            << c.text << " of " << c.itemCount;
}

} // namespace
} // namespace ql
