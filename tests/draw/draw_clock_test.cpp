/*
 * Table tests of clockTick, which turns the seconds left before a draw, the caption now shown and
 * the poll countdown into one ClockTick, and of secondsBetween, which measures the gap between two
 * written date-times.
 */
#include "draw/draw_clock.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// Positive seconds show unpadded minutes：seconds and stop the draw timer, so 125 gives 2：5. At 0,
// -2 and -4 the caption flips between its one-dot and two-dot waiting forms. From -6 the tick is
// overdue and the countdown drops by one; replacePoll is set only as the countdown goes from 1 to
// 0.
TEST(DrawClock, CountdownDueAndOverdueStates) {
    const struct {
        long long w;
        const char* caption;
        int countdown;
        const char* expectedCaption; // nullptr: unchanged
        bool stopDrawTimer;
        bool overdue;
        bool replacePoll;
        int expectedCountdown;
    } cases[] = {
        {125, "x", 0, "2：5", true, false, false, 0},
        {59, "x", 0, "0：59", true, false, false, 0},
        {1, "x", 0, "0：1", true, false, false, 0},
        {0, "准备开奖..", 0, "准备开奖.", false, false, false, 0},
        {-2, "准备开奖.", 0, "准备开奖..", false, false, false, 0},
        {-4, "0：1", 0, "准备开奖..", false, false, false, 0},
        {-5, "准备开奖.", 3, nullptr, false, false, false, 3}, // changes nothing
        {-6, "准备开奖..", 4, "正在开奖..", false, true, false, 3},
        {-7, "正在开奖..", 1, "正在开奖..", false, true, true, 0},
        {-8, "正在开奖..", 0, "正在开奖..", false, true, false, -1},
    };
    for (const auto& c : cases) {
        const ClockTick tick = clockTick(c.w, c.caption, c.countdown);
        if (c.expectedCaption)
            EXPECT_EQ(tick.caption, std::string(c.expectedCaption)) << c.w;
        else
            EXPECT_FALSE(tick.caption.has_value()) << c.w;
        EXPECT_EQ(tick.stopDrawTimer, c.stopDrawTimer) << c.w;
        EXPECT_EQ(tick.overdue, c.overdue) << c.w;
        EXPECT_EQ(tick.replacePoll, c.replacePoll) << c.w;
        EXPECT_EQ(tick.pollCountdown, c.expectedCountdown) << c.w;
    }
}

// Omitted minutes and seconds read as zero. The gap crosses midnight, and it turns negative when
// the second time is the earlier one.
TEST(DrawClock, SecondsBetweenTimeTexts) {
    EXPECT_EQ(secondsBetween("2023年9月14日23时59分50秒", "2023年9月15日0时30分"), 30 * 60 + 10);
    EXPECT_EQ(secondsBetween("2023年9月14日8时", "2023年9月14日7时59分54秒"), -6);
}

} // namespace
} // namespace ql
