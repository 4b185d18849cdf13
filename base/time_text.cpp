/*
 * Reads and writes civil date-times. readTimeText tries the packed, label and separated forms in
 * that order and then checks the result, while timeText and compactDigits write date-times back as
 * text. Conversions to and from epoch seconds go through day counts with years that start in
 * March, and localNow reads the local clock.
 */
#include "base/time_text.h"

#include "base/ascii_digit.h"

#include <cstdio>
#include <ctime>
#include <vector>

namespace ql {

namespace {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool isValid(const DateTime& t) {
    // The month range is checked before daysInMonth is called, because daysInMonth indexes its
    // table with month - 1.
    return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// Reads a run of at most nine digits at `i`; false when there is none.
bool readDigits(std::string_view text, std::size_t& i, int& value) {
    const std::size_t begin = i;
    value = 0;
    // Reading nine digits at most keeps the value below 10^9, inside the range of int.
    while (i < text.size() && isDigit(text[i]) && i - begin < 9) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return i > begin;
}

bool startsWithAt(std::string_view text, std::size_t i, std::string_view word) {
    return text.substr(i, word.size()) == word;
}

void skipBlanks(std::string_view text, std::size_t& i) {
    while (i < text.size() && text[i] == ' ')
        ++i;
}

// 2023年9月14日8时48分8秒 with the time parts optional from the right.
bool readLabelForm(std::string_view text, DateTime& t) {
    std::size_t i = 0;
    int* fields[] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second};
    // The units are multi-byte UTF-8 texts, so the position advances by their byte size.
    static constexpr std::string_view units[] = {"年", "月", "日", "时", "分", "秒"};
    skipBlanks(text, i);
    for (int n = 0; n < 6; ++n) {
        if (n == 3)
            skipBlanks(text, i);
        // Stopping after the day leaves the later fields as the caller's DateTime holds them,
        // which readTimeText sets to zero, so "2023年9月14日8时" reads as 08:00:00.
        if (i >= text.size() && n >= 3)
            return true;
        if (!readDigits(text, i, *fields[n]) || !startsWithAt(text, i, units[n]))
            return false;
        i += units[n].size();
    }
    skipBlanks(text, i);
    return i == text.size();
}

// Numbers separated by "-", "/", ".", ":" or blanks: three to six parts.
bool readSeparatedForm(std::string_view text, DateTime& t) {
    std::vector<int> parts;
    std::size_t i = 0;
    skipBlanks(text, i);
    while (i < text.size()) {
        int value = 0;
        if (!readDigits(text, i, value))
            return false;
        parts.push_back(value);
        std::size_t separators = 0;
        while (i < text.size() &&
               (text[i] == '-' || text[i] == '/' || text[i] == '.' || text[i] == ':' || text[i] == ' ')) {
            ++i;
            ++separators;
        }
        // Each number must be followed by a separator or the end of the text: "2023-09-14
        // 08:48:08" gives six parts, while "2023x09" fails.
        if (separators == 0 && i < text.size())
            return false;
    }
    if (parts.size() < 3 || parts.size() > 6)
        return false;
    int* fields[] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second};
    // Missing time parts keep the values the caller's DateTime already holds.
    for (std::size_t n = 0; n < parts.size(); ++n)
        *fields[n] = parts[n];
    return true;
}

int digitsValue(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

bool readPackedForm(std::string_view text, DateTime& t) {
    if (text.size() != 8 && text.size() != 12 && text.size() != 14)
        return false;
    for (const char c : text)
        if (!isDigit(c))
            return false;
    t.year = digitsValue(text, 0, 4);
    t.month = digitsValue(text, 4, 2);
    t.day = digitsValue(text, 6, 2);
    // Eight digits give only the date, twelve add the hour and minute, and fourteen add the
    // seconds, so "202309140848" reads as 2023-09-14 08:48:00.
    if (text.size() >= 12) {
        t.hour = digitsValue(text, 8, 2);
        t.minute = digitsValue(text, 10, 2);
    }
    if (text.size() == 14)
        t.second = digitsValue(text, 12, 2);
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-days algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years start in March here, so January and February count in the previous year and the leap
    // day falls at the end of the year.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days, which also holds for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 day 0: for that date era is 4 and doe is 135080, and 4 * 146097
    // + 135080 = 719468.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March, so 0 is March and 10 is January.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

} // namespace

std::string timeText(const DateTime& t) {
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, "%d年%d月%d日", t.year, t.month, t.day);
    // The first non-zero part from the right decides how much is written: 8:00:05 gives "8时0分5秒"
    // and 8:30:00 gives "8时30分".
    if (t.second != 0)
        n += std::snprintf(buffer + n, sizeof buffer - n, "%d时%d分%d秒", t.hour, t.minute, t.second);
    else if (t.minute != 0)
        n += std::snprintf(buffer + n, sizeof buffer - n, "%d时%d分", t.hour, t.minute);
    else if (t.hour != 0)
        n += std::snprintf(buffer + n, sizeof buffer - n, "%d时", t.hour);
    return std::string(buffer, static_cast<std::size_t>(n));
}

DateTime readTimeText(std::string_view text) {
    DateTime t;
    // Each later form starts from a fresh DateTime, because a reader that failed may have filled
    // some fields.
    const bool read = readPackedForm(text, t) || (t = DateTime{}, readLabelForm(text, t)) ||
                      (t = DateTime{}, readSeparatedForm(text, t));
    // An impossible result, such as 2023-02-29, also gives kEarliestTime.
    return read && isValid(t) ? t : kEarliestTime;
}

std::string compactDigits(const DateTime& t) {
    char buffer[64];
    // All fields after the year are padded to two digits, so 2023-09-14 08:48:08 gives
    // "20230914084808".
    std::snprintf(buffer, sizeof buffer, "%d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

std::string compactTime(std::string_view text, const DateTime& now) {
    return compactDigits(text.empty() ? now : readTimeText(text));
}

long long toEpochSeconds(const DateTime& t) {
    return daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400LL +
           t.hour * 3600LL + t.minute * 60LL + t.second;
}

DateTime fromEpochSeconds(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // C++ division truncates towards zero, so a negative remainder borrows a day: -1 gives day -1
    // with 86399 seconds left, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

DateTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a tm owned by the caller rather than a shared one. tm_year counts from
    // 1900 and tm_mon counts from 0.
    localtime_r(&now, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}

} // namespace ql
