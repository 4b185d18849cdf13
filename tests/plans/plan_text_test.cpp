/*
 * Checks composePlanText, which writes a PlanRun as the published plan text, and the accuracy
 * helpers behind its statistics line. Lines end in CRLF: one line per settled plan, then the
 * pending plan, an empty line, an optional statistics line, the draw trailer from PublishSettings,
 * another empty line and the remark. Each plan line starts with the serial range and the prefix,
 * followed by the type and the codes in 【】.
 */
#include "plans/plan_accuracy.h"
#include "plans/plan_text.h"

#include <gtest/gtest.h>
#include <ql_build_settings.h>

#include <string>
#include <vector>

namespace ql {
namespace {

// Fixed publish settings, so that each test changes only the fields it checks.
PublishSettings settings() {
    PublishSettings s;
    s.remark = "备注";
    s.lotteryName = "重庆时时彩";
    s.newestIssue = "20240315-022";
    s.newestResult = "34718";
    return s;
}

// A plan that hit on its second draw, 022.
SettledPlan hitPlan() {
    return {"021", "024", "01258", "022", "34718", 2, true, ""};
}
// A plan that missed all four of its draws; its line reads 连4期错 rather than the 第N期 form.
SettledPlan missPlan() {
    return {"017", "020", "01258", "020", "34798", 4, false, ""};
}
PendingPlan pendingPlan() {
    return {"023", "026", "13579", 1};
}

// Splits on CRLF and keeps whatever follows the last break, so a text ending in CRLF gives a final
// empty entry.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
}

TEST(PlanText, WholeTextWithTheDefaultWords) {
    PlanRun run;
    run.settled = {missPlan(), hitPlan()};
    run.pending = pendingPlan();
    run.hits = 1;
    run.misses = 1;
    run.window = 20;
    // The pending line puts spaces around its ordinal, as in 第 1 期准备..., and the trailer is
    // followed by a blank line and then the remark.
    EXPECT_EQ(composePlanText("个位计划", run, settings()),
              "017-020|青鸾个位计划【01258】020期开〖34798〗 连4期错\r\n"
              "021-024|青鸾个位计划【01258】022期开〖34718〗 第2期对\r\n"
              "023-026|青鸾个位计划【13579】第 1 期准备...\r\n"
              "\r\n"
              "重庆时时彩第[20240315-022]开奖号码【34718】\r\n\r\n备注");
}

TEST(PlanText, DragonTigerLinesNameTheClassAndKeepTheWordFirstOnMisses) {
    PlanRun run;
    run.settled = {{"010", "010", "龙", "010", "25000", 1, false, "虎"},
                   {"011", "011", "龙", "011", "52000", 1, true, "龙"},
                   {"012", "012", "龙", "012", "55123", 1, false, "和"}};
    run.pending = {"013", "013", "虎", 1};
    const auto shown = lines(composePlanText("龙虎万千", run, settings()));
    // The class follows the result on each settled line, and these first-draw misses read 第1期错.
    EXPECT_EQ(shown[0], "010-010|青鸾龙虎万千【龙】010期开〖25000〗虎 第1期错");
    EXPECT_EQ(shown[1], "011-011|青鸾龙虎万千【龙】011期开〖52000〗龙 第1期对");
    EXPECT_EQ(shown[2], "012-012|青鸾龙虎万千【龙】012期开〖55123〗和 第1期错");
    EXPECT_EQ(shown[3], "013-013|青鸾龙虎万千【虎】第 1 期准备...");
}

TEST(PlanText, KillLinesUseThePlainShapes) {
    PlanRun run;
    run.settled = {{"001", "002", "0123", "002", "00105", 2, false, ""}};
    run.pending = {"003", "004", "4567", 1};
    EXPECT_EQ(lines(composePlanText("后二杀胆", run, settings()))[0],
              "001-002|青鸾后二杀胆【0123】002期开〖00105〗 连2期错");
}

TEST(PlanText, WordsAndPrefixChangeOnlyTheirOwnPlaces) {
    PlanRun run;
    run.settled = {missPlan(), hitPlan()};
    run.pending = pendingPlan();
    PublishSettings s = settings();
    s.hitWord = "中";
    s.prefix = "";
    const auto shown = lines(composePlanText("个位计划", run, s));
    // An empty prefix leaves the type directly after the serial range, and hitWord replaces only
    // the hit word, so the miss word stays 错.
    EXPECT_EQ(shown[0], "017-020|个位计划【01258】020期开〖34798〗 连4期错");
    EXPECT_EQ(shown[1], "021-024|个位计划【01258】022期开〖34718〗 第2期中");
    EXPECT_EQ(shown[2], "023-026|个位计划【13579】第 1 期准备...");
}

TEST(PlanText, DisplayLimitKeepsTheLatestSettledLinesAndThePendingOne) {
    struct Case {
        int settled;
        bool limit;
        double lineLimit;
        std::size_t planLines;
    };
    // With the limit on, only the latest lineLimit settled plans are kept, plus the pending line:
    // 25 settled with a limit of 10 show serials 115 to 124 and then the pending line. Fewer
    // settled plans than the limit are all kept, and a limit of 0 leaves only the pending line.
    const std::vector<Case> cases{
        {25, true, 10, 11},  {7, true, 10, 8}, {10, true, 10, 11}, {9, true, 10, 10},
        {25, false, 10, 26}, {3, true, 0, 1},  {0, true, 10, 1},
    };
    for (const Case& c : cases) {
        PlanRun run;
        for (int k = 0; k < c.settled; ++k)
            run.settled.push_back({std::to_string(100 + k), "x", "1", "s", "00000", 1, k % 2 == 0, ""});
        run.pending = pendingPlan();
        PublishSettings s = settings();
        s.limitLines = c.limit;
        s.lineLimit = c.lineLimit;
        s.showStatistics = true;
        const auto shown = lines(composePlanText("个位计划", run, s));
        // Plan lines, the empty line, the statistics line, the trailer, an empty line, the remark.
        ASSERT_EQ(shown.size(), c.planLines + 5) << c.settled << " settled";
        EXPECT_EQ(shown[c.planLines - 1], "023-026|青鸾个位计划【13579】第 1 期准备...");
        if (c.planLines > 1) {
            EXPECT_EQ(shown[0].substr(0, 3),
                      std::to_string(100 + c.settled - static_cast<int>(c.planLines) + 1));
        }
        EXPECT_EQ(shown[c.planLines], "");
        // The count in the statistics line includes the pending plan, so it is settled + 1 even
        // when lines are cut.
        EXPECT_NE(shown[c.planLines + 1].find(" 次数：" + std::to_string(c.settled + 1) + " "),
                  std::string::npos);
    }
}

TEST(PlanText, StatisticsLine) {
    struct Case {
        int window;
        int hits;
        int misses;
        std::string line;
    };
    // The count adds the pending plan to hits and misses, but the accuracy uses settled plans
    // only: 3 hits and 1 miss give 75%, and with nothing settled the accuracy is 0%.
    const std::vector<Case> cases{
        {20, 3, 1, "计划期数：20 次数：5 准确率：75%"},
        {40, 2, 1, "计划期数：40 次数：4 准确率：66.67%"},
        {60, 12, 1, "计划期数：60 次数：14 准确率：92.31%"},
        {20, 4, 0, "计划期数：20 次数：5 准确率：100%"},
        {20, 0, 0, "计划期数：20 次数：1 准确率：0%"}, // nothing settled yet
    };
    for (const Case& c : cases) {
        PlanRun run;
        run.window = c.window;
        run.hits = c.hits;
        run.misses = c.misses;
        for (int k = 0; k < c.hits + c.misses; ++k)
            run.settled.push_back({"1", "1", "1", "1", "00000", 1, k < c.hits, ""});
        run.pending = pendingPlan();
        PublishSettings s = settings();
        s.showStatistics = true;
        const auto shown = lines(composePlanText("个位计划", run, s));
        const auto planLines = run.settled.size() + 1;
        EXPECT_EQ(shown[planLines + 1], c.line);
        EXPECT_EQ(shown[planLines + 2], "重庆时时彩第[20240315-022]开奖号码【34718】");
        // With statistics off, the trailer moves up into the place of the statistics line.
        s.showStatistics = false;
        EXPECT_EQ(lines(composePlanText("个位计划", run, s))[planLines + 1],
                  "重庆时时彩第[20240315-022]开奖号码【34718】");
    }
}

TEST(PlanText, AccuracyIsRoundedAndHeldAtSinglePrecision) {
    // Arguments are hits then misses; the percentage is rounded to two decimals with trailing
    // zeros dropped, so 2 of 3 gives 66.67 and 1 of 8 gives 12.5.
    EXPECT_EQ(accuracyText(accuracyPercent(3, 1)), "75");
    EXPECT_EQ(accuracyText(accuracyPercent(2, 1)), "66.67");
    EXPECT_EQ(accuracyText(accuracyPercent(12, 1)), "92.31");
    EXPECT_EQ(accuracyText(accuracyPercent(13, 0)), "100");
    EXPECT_EQ(accuracyText(accuracyPercent(1, 2)), "33.33");
    EXPECT_EQ(accuracyText(accuracyPercent(1, 7)), "12.5");
    EXPECT_EQ(accuracyText(accuracyPercent(0, 5)), "0");
    // The value itself is the single-precision float 92.31f, not a double.
    EXPECT_EQ(accuracyPercent(12, 1), 92.31f);
}

TEST(PlanText, DefaultRemarkNamesTheWebAddressOnItsOwnLine) {
    // The default remark ends with build::kMakerWebAddress after a CRLF, and a default-built
    // PublishSettings starts out with that remark.
    EXPECT_EQ(defaultRemark(),
              "青鸾数策提供，计划供参考。\r\n软件网站：" + std::string(build::kMakerWebAddress));
    EXPECT_EQ(PublishSettings{}.remark, defaultRemark());
}

} // namespace
} // namespace ql
