/*
 * Keeps the five lotteries in one constant table and finds them by display name, code or tab with
 * a linear scan. Each lookup returns a pointer into that table, which lives for the whole program,
 * or nullptr when nothing matches.
 */
#include "draw/lottery_kind.h"

#include <array>

namespace ql {

namespace {

// Fields follow LotteryKind's order: tab, display name, code, serial width, issues per day and
// rhythm; tabs run 0 to 4 in table order.
constexpr std::array<LotteryKind, 5> kLotteries{{
    {0, "重庆时时彩", "cqssc", 3, 59, DrawRhythm::DayScheduleOf20Minutes},
    {1, "河内五分彩", "hn300", 4, 288, DrawRhythm::EveryFiveMinutes},
    {2, "河内一分彩", "hn60", 4, 1440, DrawRhythm::EveryMinute},
    {3, "QQ分分彩", "qqffc", 4, 1440, DrawRhythm::EveryMinute},
    {4, "腾讯分分彩", "txffc", 4, 1440, DrawRhythm::EveryMinute},
}};

} // namespace

std::span<const LotteryKind> lotteryKinds() {
    return kLotteries;
}

const LotteryKind* lotteryByName(std::string_view displayName) {
    for (const LotteryKind& kind : kLotteries)
        if (kind.displayName == displayName)
            return &kind;
    return nullptr;
}

const LotteryKind* lotteryByCode(std::string_view code) {
    for (const LotteryKind& kind : kLotteries)
        if (kind.code == code)
            return &kind;
    return nullptr;
}

const LotteryKind* lotteryByTab(int tab) {
    for (const LotteryKind& kind : kLotteries)
        if (kind.tab == tab)
            return &kind;
    return nullptr;
}

} // namespace ql
