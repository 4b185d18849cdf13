/*
 * Checks the draw schedule functions on each lottery kind: which draw is latest at a given second,
 * the issue text and draw time of a draw, and stepping back one draw at a time across midnight and
 * month ends.
 */
#include "server/draw_schedule.h"

#include "base/time_text.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

long long at(const char* text) {
    return toEpochSeconds(readTimeText(text));
}

struct LatestCase {
    const char* code;
    const char* now;
    const char* issue;
    const char* drawTime;
};

TEST(DrawSchedule, LatestDrawAcrossTheDay) {
    // cqssc draws every twenty minutes from 00:30 to 03:10 (issues 001 to 009) and from 07:30 to
    // 23:50 (010 to 059), and a draw at exactly now counts. The last hn300, hn60 and txffc draws
    // fall on the next midnight but keep the previous day's date, so 2025-01-01 00:00 is
    // 20241231-1440.
    const LatestCase cases[] = {
        {"cqssc", "2024-01-05 00:29:59", "20240104-059", "2024-01-04 23:50:00"},
        {"cqssc", "2024-01-05 00:30:00", "20240105-001", "2024-01-05 00:30:00"},
        {"cqssc", "2024-01-05 03:10:00", "20240105-009", "2024-01-05 03:10:00"},
        {"cqssc", "2024-01-05 07:29:59", "20240105-009", "2024-01-05 03:10:00"},
        {"cqssc", "2024-01-05 07:30:00", "20240105-010", "2024-01-05 07:30:00"},
        {"cqssc", "2024-01-05 23:59:59", "20240105-059", "2024-01-05 23:50:00"},
        {"hn300", "2024-01-05 00:04:59", "20240104-0288", "2024-01-05 00:00:00"},
        {"hn300", "2024-01-05 00:05:00", "20240105-0001", "2024-01-05 00:05:00"},
        {"hn300", "2024-01-05 12:00:00", "20240105-0144", "2024-01-05 12:00:00"},
        {"hn60", "2024-01-05 00:00:00", "20240104-1440", "2024-01-05 00:00:00"},
        {"qqffc", "2024-01-05 00:01:30", "20240105-0001", "2024-01-05 00:01:00"},
        {"txffc", "2024-12-31 23:59:00", "20241231-1439", "2024-12-31 23:59:00"},
        {"txffc", "2025-01-01 00:00:10", "20241231-1440", "2025-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        const LotteryKind& lottery = *lotteryByCode(c.code);
        const DrawId id = latestDrawAtOrBefore(lottery, at(c.now));
        EXPECT_EQ(issueText(lottery, id), c.issue) << c.code << " " << c.now;
        EXPECT_EQ(drawTimeText(drawSeconds(lottery, id)), c.drawTime) << c.code << " " << c.now;
    }
}

TEST(DrawSchedule, EveryDayHasItsCountOfDrawsInOrder) {
    for (const LotteryKind& lottery : lotteryKinds()) {
        // Walk back over two whole days from the first draw of 2024-03-03.
        DrawId id = latestDrawAtOrBefore(lottery, at("2024-03-03 12:00:00"));
        long long later = drawSeconds(lottery, id) + 1;
        int count = 0;
        // Draw seconds must fall strictly with each step back, and only draws whose day is
        // 2024-03-01 or 2024-03-02 are counted, so each issue of those days is counted once.
        while (id.day >= at("2024-03-01 00:00:00")) {
            const long long seconds = drawSeconds(lottery, id);
            EXPECT_LT(seconds, later) << issueText(lottery, id);
            later = seconds;
            if (id.day < at("2024-03-03 00:00:00"))
                ++count;
            id = previousDraw(lottery, id);
        }
        EXPECT_EQ(count, 2 * lottery.issuesPerDay) << lottery.code;
    }
}

TEST(DrawSchedule, PreviousDrawCrossesMidnight) {
    const LotteryKind& cqssc = *lotteryByCode("cqssc");
    const DrawId first = latestDrawAtOrBefore(cqssc, at("2024-03-01 00:30:00"));
    // 2024 is a leap year, so the day before March 1 is February 29.
    EXPECT_EQ(issueText(cqssc, previousDraw(cqssc, first)), "20240229-059");
}

} // namespace
} // namespace ql
