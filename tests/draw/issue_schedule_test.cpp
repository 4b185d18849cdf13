/*
 * Tests of the lottery table and the schedule helpers. planIssueRange turns a start serial and a
 * length into padded first and last serials. nextDrawTime finds the next draw time from the latest
 * draw time, or from now when that is empty.
 */
#include "draw/issue_schedule.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// The cases show each day's last serial: 59 for cqssc, 288 for hn300 and 1440 for hn60 and qqffc.
// For example, 57 with length 4 runs 57, 58, 59, 1 and ends at 001, and a start past the last
// serial reads as 1.
TEST(PlanIssueRange, WrapsOncePastTheDayAndPads) {
    const struct {
        const char* code;
        const char* start;
        const char* length;
        const char* expectedStart;
        const char* expectedEnd;
    } cases[] = {
        {"cqssc", "60", "4", "001", "004"},     {"cqssc", "57", "4", "057", "001"},
        {"cqssc", "5", "1", "005", "005"},      {"cqssc", "59", "1", "059", "059"},
        {"cqssc", "1", "0", "001", "001"}, // serial 000 reads as 001
        {"hn300", "289", "2", "0001", "0002"},  {"hn300", "287", "4", "0287", "0002"},
        {"hn60", "1441", "4", "0001", "0004"},  {"hn60", "7", "10", "0007", "0016"},
        {"qqffc", "1439", "3", "1439", "0001"}, {"txffc", "0100", "2", "0100", "0101"},
    };
    for (const auto& c : cases) {
        const IssueRange range = planIssueRange(*lotteryByCode(c.code), c.start, c.length);
        EXPECT_EQ(range.startSerial, c.expectedStart) << c.code << ' ' << c.start << ' ' << c.length;
        EXPECT_EQ(range.endSerial, c.expectedEnd) << c.code << ' ' << c.start << ' ' << c.length;
    }
}

// Results leave out trailing zero units, so an exact hour shows no minutes and midnight shows only
// the date. cqssc at 03:10 waits until 7:30, while hn300 and hn60 step by five minutes and one
// minute.
TEST(NextDrawTime, FollowsEachLotterysRhythm) {
    const struct {
        const char* code;
        const char* latest;
        const char* expected;
    } cases[] = {
        {"cqssc", "2023-09-14 23:50:00", "2023年9月15日0时30分"},
        {"cqssc", "2023-09-14 03:10:00", "2023年9月14日7时30分"},
        {"cqssc", "2023-09-14 08:47:30", "2023年9月14日9时"},
        {"cqssc", "2023-09-14 00:30:00", "2023年9月14日0时50分"},
        {"hn300", "2023-09-14 10:03:40", "2023年9月14日10时8分"},
        {"hn60", "2023-09-14 10:03:40", "2023年9月14日10时4分"},
        {"qqffc", "2023-09-14 23:59:10", "2023年9月15日"},
        {"txffc", "2023-12-31 23:59:59", "2024年1月1日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextDrawTime(*lotteryByCode(c.code), c.latest, DateTime{}), c.expected)
            << c.code << ' ' << c.latest;
}

// From 21:05:09, hn60 gives the next whole minute and cqssc gives 21:20.
TEST(NextDrawTime, AnEmptyLatestTimeCountsFromNow) {
    const DateTime now{2026, 12, 12, 21, 5, 9};
    EXPECT_EQ(nextDrawTime(*lotteryByCode("hn60"), "", now), "2026年12月12日21时6分");
    EXPECT_EQ(nextDrawTime(*lotteryByCode("cqssc"), "", now), "2026年12月12日21时20分");
}

// lotteryByName must return the address of the very entry lotteryKinds gave, and tab must equal
// the entry's position.
TEST(LotteryKinds, TableInTabOrder) {
    const auto kinds = lotteryKinds();
    ASSERT_EQ(kinds.size(), 5u);
    const char* codes[] = {"cqssc", "hn300", "hn60", "qqffc", "txffc"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i].tab, static_cast<int>(i));
        EXPECT_EQ(kinds[i].code, codes[i]);
        EXPECT_EQ(lotteryByName(kinds[i].displayName), &kinds[i]);
    }
    EXPECT_EQ(lotteryByCode("nope"), nullptr);
}

} // namespace
} // namespace ql
