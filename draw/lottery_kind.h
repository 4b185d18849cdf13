#pragma once
// The five lotteries, in the tab order of the lottery tabs.

#include <span>
#include <string_view>

namespace ql {

// How the next draw time follows from the latest one.
enum class DrawRhythm {
    DayScheduleOf20Minutes, // cut to whole ten minutes, add 20; 00:10 → 00:30, 03:30 → 07:30
    EveryFiveMinutes,
    EveryMinute,
};

struct LotteryKind {
    int tab;
    std::string_view displayName;
    std::string_view code; // sent to the data page as "c"
    int serialWidth;       // digits of the serial within a day
    int issuesPerDay;      // the wrap of planIssueRange
    DrawRhythm rhythm;
};

std::span<const LotteryKind> lotteryKinds();

// Lookups; nullptr when nothing matches.
const LotteryKind* lotteryByName(std::string_view displayName);
const LotteryKind* lotteryByCode(std::string_view code);
const LotteryKind* lotteryByTab(int tab);

} // namespace ql
