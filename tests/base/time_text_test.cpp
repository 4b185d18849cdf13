/*
 * Tests writing and reading the program's date and time text. timeText writes the date with
 * Chinese labels and drops trailing zero parts of the time. readTimeText accepts the labelled
 * form, forms with separators and packed runs of digits, and reads any unreadable or impossible
 * time as kEarliestTime. compactTime and the epoch-second conversions are checked by round trips.
 */
#include "base/time_text.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// Only trailing zero parts are dropped: a zero hour or minute in front of a non-zero part is still
// written, as in 0时0分5秒.
TEST(TimeText, KeepsEveryNonZeroPart) {
    const struct {
        DateTime time;
        const char* expected;
    } cases[] = {
        {{2023, 9, 14, 8, 48, 8}, "2023年9月14日8时48分8秒"},
        {{2023, 9, 14, 8, 48, 0}, "2023年9月14日8时48分"},
        {{2023, 9, 14, 8, 0, 0}, "2023年9月14日8时"},
        {{2023, 9, 14, 0, 0, 0}, "2023年9月14日"},
        {{2023, 9, 14, 0, 0, 5}, "2023年9月14日0时0分5秒"},
        {{2023, 9, 14, 0, 7, 0}, "2023年9月14日0时7分"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeText(c.time), c.expected);
}

TEST(ReadTimeText, AcceptsLabelSeparatedAndPackedForms) {
    const struct {
        const char* text;
        DateTime expected;
    } cases[] = {
        {"2023年9月14日8时48分8秒", {2023, 9, 14, 8, 48, 8}},
        {"2023年9月14日8时48分", {2023, 9, 14, 8, 48, 0}},
        {"2023年9月14日8时", {2023, 9, 14, 8, 0, 0}},
        {"2023年9月14日", {2023, 9, 14, 0, 0, 0}},
        {"2023-09-14 08:48:08", {2023, 9, 14, 8, 48, 8}},
        {"2023/9/14 8:48", {2023, 9, 14, 8, 48, 0}},
        {"2023.09.14", {2023, 9, 14, 0, 0, 0}},
        {"20230914", {2023, 9, 14, 0, 0, 0}},
        {"202309140848", {2023, 9, 14, 8, 48, 0}},
        {"20230914084808", {2023, 9, 14, 8, 48, 8}},
        {"2024-02-29 23:59:59", {2024, 2, 29, 23, 59, 59}},
        // Unreadable or impossible: 1 January of the year 100.
        {"", kEarliestTime},
        {"tomorrow", kEarliestTime},
        {"2023-02-29", kEarliestTime},
        {"2023-13-01", kEarliestTime},
        {"2023-09-14 24:00:00", kEarliestTime},
        {"2023091", kEarliestTime},
        {"2023年9月", kEarliestTime},
        {"2023-09-14x", kEarliestTime},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readTimeText(c.text), c.expected) << c.text;
}

// Unreadable text gives kEarliestTime in year 100, which is written unpadded, so "garbage" yields
// 1000101000000 with only thirteen digits.
TEST(CompactTime, WritesFourteenDigitsAndEmptyMeansNow) {
    const DateTime now{2026, 12, 12, 21, 5, 9};
    EXPECT_EQ(compactTime("2023年9月4日8时", now), "20230904080000");
    EXPECT_EQ(compactTime("", now), "20261212210509");
    EXPECT_EQ(compactTime("garbage", now), "1000101000000");
}

// The dates cross a leap day, a year end and year 100, so the round trip holds only if month
// lengths and leap years agree in both directions.
TEST(EpochSeconds, RoundTripsAcrossMonthYearAndLeapDays) {
    for (const DateTime t : {DateTime{1970, 1, 1, 0, 0, 0}, DateTime{2024, 2, 29, 23, 59, 59},
                             DateTime{100, 1, 1, 0, 0, 0}, DateTime{2099, 12, 31, 12, 0, 1}})
        EXPECT_EQ(fromEpochSeconds(toEpochSeconds(t)), t);
    EXPECT_EQ(addSeconds({2023, 12, 31, 23, 59, 30}, 60), (DateTime{2024, 1, 1, 0, 0, 30}));
}

} // namespace
} // namespace ql
