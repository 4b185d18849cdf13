#pragma once
// Issue arithmetic: the serials a multi-issue plan covers and the time of the next draw.
// Pure functions of their arguments, safe to call from several threads at once.

#include "base/time_text.h"
#include "draw/lottery_kind.h"

#include <string>
#include <string_view>

namespace ql {

struct IssueRange {
    std::string startSerial; // normalised: wrapped once past the day's last serial, zero-padded
    std::string endSerial;
};

// The serials of the first and last issue of a plan of `length` issues starting at `startSerial`
// (possibly one past the day's last serial, possibly without leading zeros). Each wrap subtracts
// the issues of one day once.
IssueRange planIssueRange(const LotteryKind& lottery, std::string_view startSerial, std::string_view length);

// The time text of the draw after the one at `latestTimeText`; an empty text counts from `now`.
std::string nextDrawTime(const LotteryKind& lottery, std::string_view latestTimeText, const DateTime& now);

// A latest draw may be timed a little after the network time (the server's clock runs ahead), but
// not by more than a day: such a time is a wrong clock or a hostile page, and a clock counting
// down to it would never poll again.
inline constexpr long long kLatestDrawAheadLimitSeconds = 24 * 60 * 60;
// Whether the next draw may be scheduled from `latestTimeText`: not empty, and at most the limit
// after `now`.
bool believableDrawTime(std::string_view latestTimeText, const DateTime& now);

} // namespace ql
