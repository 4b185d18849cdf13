/*
 * Checks runPlan, which replays a plan formula over grid rows held newest first and returns the
 * settled plans, the grid marks, the pending plan and the hit and miss counts. Grid row r is
 * rows[r - 1], and a start item is its row number plus three, so item 23 starts on row 20. Each
 * plan takes its codes from the draw below its first row and runs for up to P draws. It settles on
 * the first hit or after the P-th draw, and the next plan opens on the following draw with codes
 * from the settling draw.
 */
#include "plans/plan_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql {
namespace {

// Grid rows newest first; the newest draw gets `newestSerial`, older rows count down from it.
std::vector<GridRow> makeRows(const std::vector<std::string>& resultsNewestFirst, int newestSerial,
                              int width = 3) {
    std::vector<GridRow> rows;
    for (std::size_t i = 0; i < resultsNewestFirst.size(); ++i) {
        std::string serial = std::to_string(newestSerial - static_cast<int>(i));
        // Pads the serial with zeros to width digits, so newestSerial 40 with i = 2 and width 3
        // gives 038.
        serial.insert(0, static_cast<std::size_t>(width) - serial.size(), '0');
        rows.push_back(makeGridRow("20240315-" + serial, resultsNewestFirst[i]));
    }
    return rows;
}

// The type is passed both as the plan type and as the pair text, and the lottery is looked up by
// its code.
PlanRunRequest request(const std::vector<GridRow>& rows, int startItem, std::string type, std::string formula,
                       int codeCount, int periods, const char* lotteryCode = "cqssc") {
    return {rows, startItem, type, type, std::move(formula), codeCount, periods, lotteryByCode(lotteryCode)};
}

// 25 draws whose last digits run through every digit, so hits and misses both occur.
const std::vector<std::string> kTwentyFive{"12345", "40213", "77777", "90120", "35568", "11112", "28883",
                                           "60014", "92225", "43336", "54447", "65558", "76669", "87770",
                                           "98881", "09992", "10003", "21114", "32225", "43331", "50002",
                                           "61113", "72224", "83335", "94446"};

// Start item 23 plays grid rows 20 down to 1, so the marks and settled plans come in that order,
// with k = 0 being row 20.
TEST(PlanRun, RecentTwentyTestsRowsTwentyToOneWithCodesFromRowTwentyOne) {
    const auto rows = makeRows(kTwentyFive, 40);
    // Formula E with one code predicts the 个位 of the previous draw; P = 1 settles every draw.
    const auto run = runPlan(request(rows, 23, "个位计划", "E", 1, 1));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->window, 20);
    ASSERT_EQ(run->marks.size(), 20u);
    ASSERT_EQ(run->settled.size(), 20u);
    EXPECT_EQ(run->hits + run->misses, 20);
    for (int k = 0; k < 20; ++k) {
        const int row = 20 - k;
        // rows[row] is grid row row + 1, the older draw that supplies the codes, and rows[row - 1]
        // is grid row row itself, the draw the plan is settled on.
        const std::string expectedCodes(1, rows[static_cast<std::size_t>(row)].result[4]); // row + 1
        const GridMark& mark = run->marks[static_cast<std::size_t>(k)];
        const SettledPlan& plan = run->settled[static_cast<std::size_t>(k)];
        EXPECT_EQ(mark.row, row);
        EXPECT_EQ(mark.plan, expectedCodes);
        EXPECT_EQ(plan.codes, expectedCodes);
        EXPECT_EQ(plan.ordinal, 1);
        EXPECT_EQ(plan.firstSerial, plan.serial);
        EXPECT_EQ(plan.lastSerial, plan.serial);
        EXPECT_EQ(plan.result, rows[static_cast<std::size_t>(row - 1)].result);
        const bool hit = rows[static_cast<std::size_t>(row - 1)].result[4] == expectedCodes[0];
        EXPECT_EQ(plan.hit, hit) << "row " << row;
        EXPECT_EQ(mark.check, hit ? "√" : "×");
        EXPECT_EQ(mark.colour, hit ? kColourBlue : kColourRed);
    }
    // After row 1, serial 040, settles, the next plan opens one issue later on 041 and takes its
    // code from the last digit 5 of the newest draw, 12345.
    EXPECT_EQ(run->pending, (PendingPlan{"041", "041", "5", 1}));
}

TEST(PlanRun, StartItemFromTheIssueListAndAPlanPendingWithFourthDraw) {
    // Rows 3, 2, 1 miss the codes 12345 that began at row 3 (start item 6).
    const auto rows = makeRows({"00008", "00007", "00006", "00000"}, 20);
    const auto run = runPlan(request(rows, 6, "个位计划", "12345", 5, 4));
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->settled.empty());
    EXPECT_EQ(run->hits + run->misses, 0);
    // Three draws have missed, so the plan stays open: its range 018-021 spans P = 4 draws, and
    // ordinal 4 is the draw still to come.
    EXPECT_EQ(run->pending, (PendingPlan{"018", "021", "12345", 4}));
    // Each played draw of an open plan is marked, with the same codes on every row.
    const std::vector<GridMark> marks{
        {3, "12345", "×", kColourRed}, {2, "12345", "×", kColourRed}, {1, "12345", "×", kColourRed}};
    EXPECT_EQ(run->marks, marks);
}

TEST(PlanRun, AHitSettlesEarlyAndTheNextPlanStartsWithTheFollowingDraw) {
    // Start item 7: rows 4..1; the plan of row 4 hits at its second draw (row 3).
    const auto rows = makeRows({"00009", "00009", "00002", "00007", "11111"}, 30);
    const auto run = runPlan(request(rows, 7, "个位计划", "12345", 5, 4));
    ASSERT_TRUE(run);
    ASSERT_EQ(run->settled.size(), 1u);
    // The settled plan keeps its full range 027-030 even though it ended at 028, the draw it hit
    // on.
    EXPECT_EQ(run->settled[0], (SettledPlan{"027", "030", "12345", "028", "00002", 2, true, ""}));
    EXPECT_EQ(run->hits, 1);
    EXPECT_EQ(run->misses, 0);
    // The next plan opens on 029, the draw after the hit; rows 2 and 1 both end in 9 and miss, so
    // it waits on its third draw.
    EXPECT_EQ(run->pending, (PendingPlan{"029", "032", "12345", 3}));
    EXPECT_EQ(run->marks[1], (GridMark{3, "12345", "√", kColourBlue}));
}

TEST(PlanRun, AMissAfterPDrawsUsesTheSettlingDrawForTheNextCodes) {
    // Formula E, one code, P = 2: the codes always come from the draw that settled the last plan.
    const auto rows = makeRows({"00003", "00004", "00009", "00008", "00001"}, 10);
    const auto run = runPlan(request(rows, 7, "个位计划", "E", 1, 2));
    ASSERT_TRUE(run);
    ASSERT_EQ(run->settled.size(), 2u);
    // Code 1 comes from row 5; draws 8 and 9 miss, so the plan settles at 008 after P = 2 draws
    // and passes the 9 of that draw to the next plan as its code.
    EXPECT_EQ(run->settled[0], (SettledPlan{"007", "008", "1", "008", "00009", 2, false, ""}));
    EXPECT_EQ(run->settled[1], (SettledPlan{"009", "010", "9", "010", "00003", 2, false, ""}));
    EXPECT_EQ(run->pending, (PendingPlan{"011", "012", "3", 1}));
}

TEST(PlanRun, AHitOnTheNewestDrawStartsTheNextPlanPastTheDaysLastIssue) {
    struct Case {
        const char* lottery;
        int newestSerial;
        int width;
        PendingPlan pending;
        std::string lastSerialOfNewestPlan;
    };
    // Each newest serial is the lottery's last issue of the day, so a four-draw range opened on it
    // wraps: 059 then 001 to 003 gives the last serial 003, and the plan after the hit opens on
    // 001.
    const std::vector<Case> cases{
        {"cqssc", 59, 3, {"001", "004", "12345", 1}, "003"},
        {"hn300", 288, 4, {"0001", "0004", "12345", 1}, "0003"},
        {"hn60", 1440, 4, {"0001", "0004", "12345", 1}, "0003"},
        {"qqffc", 1440, 4, {"0001", "0004", "12345", 1}, "0003"},
        {"txffc", 1440, 4, {"0001", "0004", "12345", 1}, "0003"},
    };
    for (const Case& c : cases) {
        const auto rows = makeRows({"00005", "00001", "00000"}, c.newestSerial, c.width);
        const auto run = runPlan(request(rows, 5, "个位计划", "12345", 5, 4, c.lottery));
        ASSERT_TRUE(run) << c.lottery;
        ASSERT_EQ(run->settled.size(), 2u) << c.lottery;
        EXPECT_EQ(run->settled[1].firstSerial, rows[0].issue.substr(9)) << c.lottery;
        EXPECT_EQ(run->settled[1].lastSerial, c.lastSerialOfNewestPlan) << c.lottery;
        EXPECT_EQ(run->pending, c.pending) << c.lottery;
    }
}

TEST(PlanRun, DragonTigerDrawWithEqualDigitsIsAMissAndKeepsItsClass) {
    // The constant formula 98765 always predicts 龙 for 万千.
    const auto rows = makeRows({"55123", "52000", "25000", "11111"}, 12);
    const auto run = runPlan(request(rows, 6, "龙虎万千", "98765", 5, 1));
    ASSERT_TRUE(run);
    ASSERT_EQ(run->settled.size(), 3u);
    // A settled dragon-tiger plan stores the class of the draw as its last field: here 2 against 5
    // gives 虎.
    EXPECT_EQ(run->settled[0], (SettledPlan{"010", "010", "龙", "010", "25000", 1, false, "虎"}));
    EXPECT_EQ(run->settled[1], (SettledPlan{"011", "011", "龙", "011", "52000", 1, true, "龙"}));
    // Equal 万 and 千 digits give 和, which counts as a miss but is still stored as the class.
    EXPECT_EQ(run->settled[2], (SettledPlan{"012", "012", "龙", "012", "55123", 1, false, "和"}));
    EXPECT_EQ(run->hits, 1);
    EXPECT_EQ(run->misses, 2);
}

TEST(PlanRun, BigSmallCodesUseTheFourthDigitForEveryPosition) {
    // 98761: the fourth digit 6 predicts 大 whatever position the type tests.
    const auto rows = makeRows({"90000", "00009", "11111"}, 5);
    // The marks and the pending codes are 大 for every position, because the codes do not depend on
    // which position the type names.
    for (const char* type : {"个位大小", "十位大小", "百位大小", "千位大小", "万位大小"}) {
        const auto run = runPlan(request(rows, 5, type, "98761", 5, 1));
        ASSERT_TRUE(run) << type;
        EXPECT_EQ(run->marks[0].plan, "大") << type;
        EXPECT_EQ(run->pending.codes, "大") << type;
    }
    EXPECT_EQ(runPlan(request(rows, 5, "个位大小", "98761", 5, 1))->hits, 1); // row 2 个位 9
    EXPECT_EQ(runPlan(request(rows, 5, "万位大小", "98761", 5, 1))->hits, 1); // row 1 万位 9
    // The 十位 of both played draws is 0, which is small, so nothing hits.
    EXPECT_EQ(runPlan(request(rows, 5, "十位大小", "98761", 5, 1))->hits, 0);
}

TEST(PlanRun, EmptyCodesMakeEveryKillDrawAHitAndNoPoisonDrawAHit) {
    const auto rows = makeRows({"12345", "67890", "13579", "24680", "11111"}, 40);
    // A code count of 0 gives empty codes; a kill plan with empty codes hits on its first draw, so
    // the four draws settle four plans.
    const auto kill = runPlan(request(rows, 7, "后二杀胆", "ABCDE", 0, 4));
    ASSERT_TRUE(kill);
    EXPECT_EQ(kill->hits, 4);
    EXPECT_EQ(kill->misses, 0);
    for (const SettledPlan& plan : kill->settled)
        EXPECT_EQ(plan.ordinal, 1);

    // A poison plan with empty codes never hits, so the four draws settle two plans of P = 2 draws
    // each, and the next plan waits on its first draw.
    const auto poison = runPlan(request(rows, 7, "五星毒胆", "ABCDE", 0, 2));
    ASSERT_TRUE(poison);
    EXPECT_EQ(poison->hits, 0);
    EXPECT_EQ(poison->misses, 2);
    for (const SettledPlan& plan : poison->settled)
        EXPECT_EQ(plan.ordinal, 2);
    EXPECT_EQ(poison->pending.ordinal, 1);
}

TEST(PlanRun, PEqualOneSettlesEveryDraw) {
    const auto rows = makeRows(kTwentyFive, 40);
    for (const char* type : {"后三计划", "前二杀胆", "后三毒胆", "龙虎千个", "百位单双"}) {
        // Start item 20 plays rows 17 to 1, and with P = 1 each draw settles one plan, whatever
        // the family.
        const auto run = runPlan(request(rows, 20, type, "ABCDE", 3, 1));
        ASSERT_TRUE(run) << type;
        EXPECT_EQ(run->hits + run->misses, 17) << type;
        EXPECT_EQ(run->pending.ordinal, 1) << type;
    }
}

TEST(PlanRun, TwoRunsOverTheSameHistoryAgree) {
    const auto rows = makeRows(kTwentyFive, 40);
    // The test expects equal requests to give equal settled plans, marks and pending plan.
    const auto first = runPlan(request(rows, 27, "后二计划", "25BE+D445/C1662", 5, 3));
    const auto second = runPlan(request(rows, 27, "后二计划", "25BE+D445/C1662", 5, 3));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->settled, second->settled);
    EXPECT_EQ(first->marks, second->marks);
    EXPECT_EQ(first->pending, second->pending);
}

TEST(PlanRun, RefusesAWindowTheRowsCannotHold) {
    const auto rows = makeRows({"12345", "23456", "34567"}, 3);
    EXPECT_FALSE(runPlan(request(rows, 3, "个位计划", "ABCDE", 5, 4))); // a shortcut item, no row
    EXPECT_FALSE(runPlan(request(rows, 6, "个位计划", "ABCDE", 5, 4))); // row 3 has no draw below
    // Item 5 starts on row 2 and leaves row 3 for the first codes, the earliest start these three
    // rows allow.
    EXPECT_TRUE(runPlan(request(rows, 5, "个位计划", "ABCDE", 5, 4)));
    EXPECT_FALSE(runPlan(request(rows, 5, "个位计划", "ABCDE", 5, 0))); // P below 1
    PlanRunRequest noLottery = request(rows, 5, "个位计划", "ABCDE", 5, 4);
    // A request with no lottery is refused too.
    noLottery.lottery = nullptr;
    EXPECT_FALSE(runPlan(noLottery));
}

TEST(PlanRun, IssueSerialIsTheTextAfterTheFirstDash) {
    EXPECT_EQ(issueSerial("20240315-059"), "059");
    // Only the first dash splits, so later dashes stay in the serial; with no dash the serial is
    // empty.
    EXPECT_EQ(issueSerial("20240315-0001-x"), "0001-x");
    EXPECT_EQ(issueSerial("20240315"), "");
}

} // namespace
} // namespace ql
