#pragma once
// Network time: the offset of the local clock from a public time service, in whole seconds.

#include "base/time_text.h"
#include "net/plain_read.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

using LocalClock = std::function<DateTime()>;

enum class TimeService { A, B };

struct TimeServiceUrls {
    std::string a; // plain HTTP, page "/getSysTime.do"
    std::string b; // HTTPS, "/client.action?functionId=queryMaterialProducts&client=wh5"
};

// The services of the server this program is built for.
TimeServiceUrls defaultTimeServiceUrls();

// A time reply is a short object holding one time text; a page around it still fits.
inline constexpr std::size_t kTimeReplyLimit = 64 * 1024;

inline constexpr std::string_view kTimeStatusA = "正在获取网络时间...";
inline constexpr std::string_view kTimeStatusB = "正在获取网络时间2...";
inline constexpr std::string_view kStartupTimeFailure =
    "网络时间获取失败，如果软件不能及时自动更新开奖，请确保你的电脑时间是正确的。";
inline constexpr std::string_view kCalibratingText = "校准中";
inline constexpr std::string_view kCalibrationFailure =
    "校正网络时间失败，当前使用时间为本地电脑时间，如果开奖检查的时间不正确，请手动调整你的电脑时间，或者重新"
    "校准时间。";

// The time value of a service's reply: the text after 2":" (A) or Time":" (B) up to the next
// double quote; empty when a marker is missing.
std::string timeServiceValue(std::string_view reply, TimeService service);

// The value read as a time when it is 1 July 2018 or later; nothing otherwise (an unreadable
// value reads as the year 100).
std::optional<DateTime> readServiceTime(std::string_view value);

// (whole seconds from local to network) − 1; nothing when that does not fit 32 bits.
std::optional<int> clockOffsetBetween(const DateTime& local, const DateTime& network);

struct NetworkTime {
    int clockOffset = 0;
    std::string networkTimeText; // time text of local time + offset
    std::string failureMessage;  // empty on success; the message to show otherwise
};

// Start-up: service A, then B when A gave no usable time. `status` receives the status texts.
NetworkTime startupNetworkTime(const PageRead& read, const TimeServiceUrls& urls,
                               const LocalClock& clock = localNow,
                               const std::function<void(std::string_view)>& status = {});

struct Calibration {
    int clockOffset = 0;
    std::string timeLabel;     // for 时间标签: the corrected time, or the local time on failure
    std::string intervalLabel; // for 时间间隔标签: the offset as text
    std::string failureMessage;
    bool ok() const { return failureMessage.empty(); }
};

// The calibration link: service A only.
Calibration calibrateClock(const PageRead& read, const std::string& serviceAUrl,
                           const LocalClock& clock = localNow);

} // namespace ql
