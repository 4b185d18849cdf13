#pragma once
// The one-second draw clock: what a tick does with the seconds left to the next draw.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view kDueCaptionLong = "准备开奖..";
inline constexpr std::string_view kDueCaptionShort = "准备开奖.";
inline constexpr std::string_view kOverdueCaption = "正在开奖..";
inline constexpr std::string_view kPollStartCaption = "正在开奖...";
inline constexpr std::string_view kPollingCaption = "正在开奖.";
inline constexpr std::string_view kDrawDoneCaption = "开奖完成";
inline constexpr int kPollCountdownStart = 4;

// "m：s", whole minutes and the remaining seconds without leading zeros (125 → "2：5").
std::string countdownText(long long secondsLeft);

// The whole seconds from one time text to another (positive when `to` is later).
long long secondsBetween(std::string_view fromTimeText, std::string_view toTimeText);

// What one tick changes. Timers: the draw timer polls every 2000 or 3000 ms while the draw is
// overdue; the animation spins the digits every 100 ms.
struct ClockTick {
    std::optional<std::string> caption; // new text of the countdown label
    bool stopDrawTimer = false;
    bool overdue = false;     // animation at 100 ms and the draw timer at 2000 ms
    bool replacePoll = false; // stop the running poll and start a new one
    int pollCountdown = 0;    // the value to keep for the next tick
};

// w = seconds from now to the next draw; the caption the label shows now; the poll countdown.
ClockTick clockTick(long long secondsLeft, std::string_view caption, int pollCountdown);

} // namespace ql
