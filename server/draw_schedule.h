#pragma once
// When each lottery draws, as the server publishes it. Times are civil seconds of the local
// clock (base/time_text.h's epoch seconds), so a day is always 86400 seconds.
//
// Serial k of a day falls k intervals after midnight for the interval lotteries (every five
// minutes: 288 a day, every minute: 1440 a day); the last serial therefore falls on the next
// day's 00:00:00 and still carries the date of the day it closes ("20240105-1440" is drawn at
// 2024-01-06 00:00:00). The day-schedule lottery draws 59 times: 00:30 to 03:10 and 07:30 to
// 23:50, every 20 minutes, serials 001 to 059.

#include "draw/lottery_kind.h"

#include <string>

namespace ql {

struct DrawId {
    long long day = 0; // civil seconds of the issue date's midnight
    int serial = 1;    // 1-based within the day

    friend bool operator==(const DrawId&, const DrawId&) = default;
};

inline constexpr long long kSecondsPerDay = 86400;

int drawsPerDay(const LotteryKind& lottery);

// The draw time of an issue, in civil seconds.
long long drawSeconds(const LotteryKind& lottery, DrawId id);

// The latest issue whose draw time is at or before `seconds`.
DrawId latestDrawAtOrBefore(const LotteryKind& lottery, long long seconds);

// The issue before `id` (the last of the previous day after serial 1).
DrawId previousDraw(const LotteryKind& lottery, DrawId id);

// "YYYYMMDD-" and the serial with the lottery's width ("20240105-001", "20240105-0288").
std::string issueText(const LotteryKind& lottery, DrawId id);

// "YYYY-MM-DD HH:MM:SS" of civil seconds.
std::string drawTimeText(long long seconds);

} // namespace ql
