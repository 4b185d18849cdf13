/*
 * Converts between a lottery issue (a day's midnight plus a 1-based serial) and its draw time in
 * civil seconds, and formats both as text. latestDrawAtOrBefore and previousDraw walk backwards
 * through issues, crossing midnight into the previous day's last serial. drawSeconds gives each
 * issue's time: the day-schedule rhythm uses fixed offsets, the other rhythms a fixed interval.
 */
#include "server/draw_schedule.h"

#include "base/time_text.h"

#include <cstdio>

namespace ql {

namespace {

// The day schedule: nine draws from 00:30 to 03:10, fifty from 07:30 to 23:50.
constexpr int kNightDraws = 9;
constexpr long long kNightStart = 30 * 60;
constexpr long long kDayStart = 7 * 3600 + 30 * 60;
constexpr long long kScheduleStep = 20 * 60;

long long intervalSeconds(const LotteryKind& lottery) {
    return lottery.rhythm == DrawRhythm::EveryFiveMinutes ? 300 : 60;
}

long long floorDiv(long long a, long long b) {
    const long long q = a / b;
    // Rounds toward negative infinity: floorDiv(-1, 86400) is -1, so a time before the epoch lands
    // in the day before, where plain division would give 0.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Seconds after midnight of serial k in the day schedule.
long long scheduleOffset(int serial) {
    if (serial <= kNightDraws)
        return kNightStart + (serial - 1) * kScheduleStep;
    // Serial 9 gives 1800 + 8 * 1200 = 11400 (03:10); serial 10 restarts the steps at 27000
    // (07:30).
    return kDayStart + (serial - kNightDraws - 1) * kScheduleStep;
}

} // namespace

int drawsPerDay(const LotteryKind& lottery) {
    return lottery.issuesPerDay;
}

long long drawSeconds(const LotteryKind& lottery, DrawId id) {
    if (lottery.rhythm == DrawRhythm::DayScheduleOf20Minutes)
        return id.day + scheduleOffset(id.serial);
    // The last interval serial lands on the next midnight: serial 288 at five minutes gives day +
    // 86400.
    return id.day + id.serial * intervalSeconds(lottery);
}

DrawId latestDrawAtOrBefore(const LotteryKind& lottery, long long seconds) {
    const long long day = floorDiv(seconds, kSecondsPerDay) * kSecondsPerDay;
    const long long into = seconds - day;
    if (lottery.rhythm == DrawRhythm::DayScheduleOf20Minutes) {
        for (int serial = drawsPerDay(lottery); serial >= 1; --serial)
            if (scheduleOffset(serial) <= into)
                return {day, serial};
        // Before 00:30 no serial of this day has drawn, so the previous day's last serial is the
        // latest.
        return {day - kSecondsPerDay, drawsPerDay(lottery)};
    }
    // Five-minute example: 610 seconds into the day gives 2 steps, which is serial 2, drawn at
    // 600.
    const long long steps = into / intervalSeconds(lottery);
    if (steps == 0) // midnight closes the previous day
        return {day - kSecondsPerDay, drawsPerDay(lottery)};
    return {day, static_cast<int>(steps)};
}

DrawId previousDraw(const LotteryKind& lottery, DrawId id) {
    if (id.serial > 1)
        return {id.day, id.serial - 1};
    return {id.day - kSecondsPerDay, drawsPerDay(lottery)};
}

std::string issueText(const LotteryKind& lottery, DrawId id) {
    const DateTime date = fromEpochSeconds(id.day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%0*d", date.year, date.month, date.day,
                  lottery.serialWidth, id.serial);
    return text;
}

std::string drawTimeText(long long seconds) {
    const DateTime time = fromEpochSeconds(seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second);
    return text;
}

} // namespace ql
