/*
 * Tests the network-time helpers: taking a time value out of a reply for each service, reading it
 * against a lower date bound, turning the gap to the local clock into an offset, and the two
 * callers built on them. startupNetworkTime reads kUrls.a first and kUrls.b only when the first
 * gives nothing usable, reporting status text through an optional callback. calibrateClock asks
 * only the one URL it is given. Page reads go through FakeServices, so the tests see which
 * addresses were asked, and the local clock is always kLocal.
 */
#include "net/network_time.h"

#include <gtest/gtest.h>

#include <map>

namespace ql {
namespace {

// A fixed local clock at 08:48:08, so each expected offset is a plain difference in seconds.
const DateTime kLocal{2023, 9, 14, 8, 48, 8};

// With TimeService::A the value follows the t2 key up to the next quote, so a plain t key or a
// missing closing quote gives empty text. With TimeService::B the first matching key wins, as the
// x/y case shows.
TEST(TimeServiceValue, ExtractsBetweenTheMarkers) {
    const struct {
        const char* reply;
        TimeService service;
        const char* expected;
    } cases[] = {
        {R"({"s":1,"t2":"2023-09-14 08:48:38","x":"y"})", TimeService::A, "2023-09-14 08:48:38"},
        {R"({"t":"2023-09-14 08:48:38"})", TimeService::A, ""},
        {R"({"t2":"unterminated)", TimeService::A, ""},
        {R"({"currentTime":"2023-09-14 08:48:38"})", TimeService::B, "2023-09-14 08:48:38"},
        {R"({"currentTime":"x","serverTime":"y"})", TimeService::B, "x"},
        {"", TimeService::B, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeServiceValue(c.reply, c.service), c.expected) << c.reply;
}

// Well-formed times before 2018-07-01 00:00:00 are refused. An eight-digit date with no time is
// accepted.
TEST(ReadServiceTime, TheFirstOfJuly2018IsTheBound) {
    const struct {
        const char* value;
        bool usable;
    } cases[] = {
        {"2018-07-01 00:00:00", true},
        {"2018-06-30 23:59:59", false},
        {"20180701", true},
        {"2023-09-14 08:48:38", true},
        {"", false},
        {"garbage", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readServiceTime(c.value).has_value(), c.usable) << c.value;
}

// Server time minus local time in seconds, less one: +30 s gives 29, equal times give -1, and an
// hour behind gives -3601.
TEST(ClockOffset, WholeSecondsLessOne) {
    EXPECT_EQ(clockOffsetBetween(kLocal, addSeconds(kLocal, 30)), 29);
    EXPECT_EQ(clockOffsetBetween(kLocal, kLocal), -1);
    EXPECT_EQ(clockOffsetBetween(kLocal, addSeconds(kLocal, -3600)), -3601);
    // An offset beyond 32 bits cannot be kept.
    EXPECT_FALSE(clockOffsetBetween(kLocal, DateTime{9999, 1, 1, 0, 0, 0}).has_value());
}

// Serves canned replies by address and counts the reads.
struct FakeServices {
    std::map<std::string, std::string> replies;
    std::vector<std::string> asked;

    // The URL is recorded before the lookup, so asked also counts failed reads. The lambda holds
    // this, so FakeServices must outlive it.
    PageRead reader() {
        return [this](const std::string& url, std::size_t) -> std::optional<std::string> {
            asked.push_back(url);
            const auto found = replies.find(url);
            if (found == replies.end())
                return std::nullopt;
            return found->second;
        };
    }
};

const TimeServiceUrls kUrls{"http://127.0.0.1:1/getSysTime.do",
                            "https://127.0.0.1:2/client.action?functionId=queryMaterialProducts&client=wh5"};

// 08:48:38 is 30 seconds after kLocal, which gives 29. A usable first reply means kUrls.b is never
// read.
TEST(StartupNetworkTime, ServiceAThirtySecondsAhead) {
    FakeServices services;
    services.replies[kUrls.a] = R"({"t2":"2023-09-14 08:48:38"})";
    std::vector<std::string> statuses;
    const NetworkTime time = startupNetworkTime(
        services.reader(), kUrls, [] { return kLocal; },
        [&](std::string_view s) { statuses.emplace_back(s); });
    EXPECT_EQ(time.clockOffset, 29);
    EXPECT_EQ(time.networkTimeText, timeText(addSeconds(kLocal, 29)));
    EXPECT_TRUE(time.failureMessage.empty());
    EXPECT_EQ(statuses, std::vector<std::string>{"正在获取网络时间..."});
    EXPECT_EQ(services.asked, std::vector<std::string>{kUrls.a});
}

// The B reply at 08:47:08 is 60 seconds behind, which gives -61, and a second status line is
// reported.
TEST(StartupNetworkTime, FallsBackToServiceB) {
    FakeServices services;
    services.replies[kUrls.a] = R"({"t":"2023-09-14 08:48:38"})"; // no 2":" marker
    services.replies[kUrls.b] = R"({"currentTime":"2023-09-14 08:47:08"})";
    std::vector<std::string> statuses;
    const NetworkTime time = startupNetworkTime(
        services.reader(), kUrls, [] { return kLocal; },
        [&](std::string_view s) { statuses.emplace_back(s); });
    EXPECT_EQ(time.clockOffset, -61);
    EXPECT_TRUE(time.failureMessage.empty());
    EXPECT_EQ(statuses, (std::vector<std::string>{"正在获取网络时间...", "正在获取网络时间2..."}));
}

// Both reads fail through no replies, times before the bound, or values that are not times. No
// status callback is passed, and each case asks both addresses once.
TEST(StartupNetworkTime, BothFailing) {
    const struct {
        const char* a;
        const char* b;
    } cases[] = {
        {nullptr, nullptr},
        {R"({"t2":"2017-01-01 00:00:00"})", R"({"Time":"2018-06-30 23:59:59"})"},
        {R"({"t2":"soon"})", R"({"Time":""})"},
    };
    for (const auto& c : cases) {
        FakeServices services;
        if (c.a)
            services.replies[kUrls.a] = c.a;
        if (c.b)
            services.replies[kUrls.b] = c.b;
        const NetworkTime time = startupNetworkTime(services.reader(), kUrls, [] { return kLocal; });
        EXPECT_EQ(time.clockOffset, 0);
        EXPECT_EQ(time.networkTimeText, timeText(kLocal));
        EXPECT_EQ(time.failureMessage, kStartupTimeFailure);
        EXPECT_EQ(services.asked.size(), 2u);
    }
}

// 08:50:08 is 120 seconds after kLocal, so the offset and its label are 119. After the reply
// becomes {}, the failure keeps offset 0 and the local time.
TEST(CalibrateClock, SuccessAndFailure) {
    FakeServices services;
    services.replies[kUrls.a] = R"({"t2":"2023-09-14 08:50:08"})";
    services.replies[kUrls.b] = R"({"Time":"2023-09-14 08:50:08"})";
    const Calibration good = calibrateClock(services.reader(), kUrls.a, [] { return kLocal; });
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(good.clockOffset, 119);
    EXPECT_EQ(good.intervalLabel, "119");
    EXPECT_EQ(good.timeLabel, timeText(addSeconds(kLocal, 119)));

    services.replies[kUrls.a] = "{}";
    services.asked.clear();
    const Calibration bad = calibrateClock(services.reader(), kUrls.a, [] { return kLocal; });
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.clockOffset, 0);
    EXPECT_EQ(bad.intervalLabel, "0");
    EXPECT_EQ(bad.timeLabel, timeText(kLocal));
    EXPECT_EQ(bad.failureMessage, kCalibrationFailure);
    EXPECT_EQ(services.asked, std::vector<std::string>{kUrls.a}); // service B is not tried
}

} // namespace
} // namespace ql
