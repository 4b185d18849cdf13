#pragma once
// Date-times as the labels show them ("2023年9月14日8时48分8秒") and as texts are read.

#include <string>
#include <string_view>

namespace ql {

// A civil date-time without time zone, as the local clock shows it.
struct DateTime {
    int year = 100;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The time an unreadable text stands for: 1 January of the year 100.
inline constexpr DateTime kEarliestTime{};

// "%d年%d月%d日" followed by "%d时%d分%d秒", "%d时%d分" or "%d时", the shortest that keeps
// every non-zero part (nothing after the date at midnight).
std::string timeText(const DateTime& time);

// Reads the label form, numeric forms with "-", "/", ".", ":" or blanks between the parts
// (2023-09-14 08:48:08), and packed digits (eight, twelve or fourteen). Anything else, and any
// impossible date or time, gives kEarliestTime.
DateTime readTimeText(std::string_view text);

// Fourteen digits: the year unchanged, then month, day, hour, minute, second with two digits each.
std::string compactDigits(const DateTime& time);

// compactDigits of the text read as a time; an empty text stands for `now`.
std::string compactTime(std::string_view text, const DateTime& now);

// Seconds since 1970-01-01 00:00:00 of the same calendar, and back.
long long toEpochSeconds(const DateTime& time);
DateTime fromEpochSeconds(long long seconds);

inline DateTime addSeconds(const DateTime& time, long long seconds) {
    return fromEpochSeconds(toEpochSeconds(time) + seconds);
}

// The local clock now.
DateTime localNow();

} // namespace ql
