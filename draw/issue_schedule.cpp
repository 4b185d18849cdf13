/*
 * Works out issue serials and draw times from a LotteryKind's issuesPerDay, serialWidth and
 * rhythm. planIssueRange wraps the start and end serials once past the day's last serial and pads
 * both through padSerial. nextDrawTime moves a latest time on by the rhythm, and
 * believableDrawTime bounds how far ahead of now that latest time may lie.
 */
#include "draw/issue_schedule.h"

#include "base/number_text.h"

namespace ql {

namespace {

// Zero-pads a serial to the lottery's width. The three-digit day schedule has no serial 000:
// it reads as the first issue, 001.
std::string padSerial(std::string serial, int width) {
    if (static_cast<int>(serial.size()) < width)
        serial.insert(0, static_cast<std::size_t>(width) - serial.size(), '0');
    if (width == 3 && serial == "000")
        serial = "001";
    return serial;
}

} // namespace

IssueRange planIssueRange(const LotteryKind& lottery, std::string_view startSerial, std::string_view length) {
    const double perDay = lottery.issuesPerDay;
    const double wrapAt = perDay + 1;
    std::string start(startSerial);
    double s = readNumber(start);
    // For cqssc (59 a day, wrap at 60), a start of "60" becomes 1, and a length of 5 then ends at
    // 5, giving "001" to "005"; a start of "58" with length 5 ends at 62 − 59 = 3, giving "058" to
    // "003".
    if (atLeast(s, wrapAt)) {
        s -= perDay;
        start = writeNumber(s);
    }
    double e = s + readNumber(length) - 1;
    if (atLeast(e, wrapAt))
        e -= perDay;
    return {padSerial(start, lottery.serialWidth), padSerial(writeNumber(e), lottery.serialWidth)};
}

std::string nextDrawTime(const LotteryKind& lottery, std::string_view latestTimeText, const DateTime& now) {
    // An empty latest time counts from now; seconds are always dropped.
    DateTime t = latestTimeText.empty() ? now : readTimeText(latestTimeText);
    t.second = 0;
    switch (lottery.rhythm) {
    case DrawRhythm::DayScheduleOf20Minutes:
        // For example 09:57 is cut to 09:50 and moves on to 10:10.
        t.minute = t.minute / 10 * 10;
        t = addSeconds(t, 20 * 60);
        // No draws between 00:10 and 00:30, nor between 03:30 and 07:30.
        if (t.hour == 0 && t.minute == 10)
            t.minute = 30;
        else if (t.hour == 3 && t.minute == 30) {
            t.hour = 7;
            t.minute = 30;
        }
        break;
    case DrawRhythm::EveryFiveMinutes:
        t = addSeconds(t, 5 * 60);
        break;
    case DrawRhythm::EveryMinute:
        t = addSeconds(t, 60);
        break;
    }
    return timeText(t);
}

bool believableDrawTime(std::string_view latestTimeText, const DateTime& now) {
    // Any latest time before now passes, since the difference is then negative; only one more than
    // a day ahead fails.
    return !latestTimeText.empty() &&
           toEpochSeconds(readTimeText(latestTimeText)) - toEpochSeconds(now) <= kLatestDrawAheadLimitSeconds;
}

} // namespace ql
