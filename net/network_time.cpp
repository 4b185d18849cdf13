/*
 * Finds the local clock's offset from a time service. A service reply is fetched through a
 * PageRead, and the text between the service's markers is read as a time. Times before the bound
 * are rejected. The offset is the whole-second difference minus one. Start-up tries service A,
 * then B. Calibration uses A only, and every failure keeps offset 0 with local time.
 */
#include "net/network_time.h"

#include "base/text_split.h"

#include "ql_build_settings.h"

#include <limits>

namespace ql {
namespace {

std::optional<DateTime> readService(const PageRead& read, const std::string& url, TimeService service) {
    // An empty URL means the service is not configured, and nothing is read.
    if (url.empty())
        return std::nullopt;
    const PageReply reply = read(url, kTimeReplyLimit);
    if (!reply)
        return std::nullopt;
    return readServiceTime(timeServiceValue(*reply, service));
}

} // namespace

TimeServiceUrls defaultTimeServiceUrls() {
    return {std::string(build::kTimeServiceAUrl), std::string(build::kTimeServiceBUrl)};
}

std::string timeServiceValue(std::string_view reply, TimeService service) {
    // Only the first marker counts, and the value runs up to the next double quote.
    return textBetween(reply, service == TimeService::A ? "2\":\"" : "Time\":\"", "\"");
}

std::optional<DateTime> readServiceTime(std::string_view value) {
    // The bound is computed once, on the first call.
    static const long long bound = toEpochSeconds(readTimeText("20180701"));
    const DateTime time = readTimeText(value);
    if (toEpochSeconds(time) < bound)
        return std::nullopt;
    return time;
}

std::optional<int> clockOffsetBetween(const DateTime& local, const DateTime& network) {
    // Example: local 10:00:00 and network 10:00:05 give 5 − 1 = 4.
    const long long offset = toEpochSeconds(network) - toEpochSeconds(local) - 1;
    if (offset < std::numeric_limits<int>::min() || offset > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(offset);
}

NetworkTime startupNetworkTime(const PageRead& read, const TimeServiceUrls& urls, const LocalClock& clock,
                               const std::function<void(std::string_view)>& status) {
    if (status)
        status(kTimeStatusA);
    std::optional<DateTime> network = readService(read, urls.a, TimeService::A);
    if (!network) {
        if (status)
            status(kTimeStatusB);
        network = readService(read, urls.b, TimeService::B);
    }
    // The local time is read after the network reply arrives, so the time spent waiting is not
    // counted in the offset.
    const DateTime local = clock();
    const std::optional<int> offset = network ? clockOffsetBetween(local, *network) : std::nullopt;
    NetworkTime result;
    // No reply, no usable time and an offset outside 32 bits all lead here, with offset 0 and the
    // local time.
    if (!offset) {
        result.networkTimeText = timeText(local);
        result.failureMessage = std::string(kStartupTimeFailure);
        return result;
    }
    result.clockOffset = *offset;
    result.networkTimeText = timeText(addSeconds(local, *offset));
    return result;
}

Calibration calibrateClock(const PageRead& read, const std::string& serviceAUrl, const LocalClock& clock) {
    const std::optional<DateTime> network = readService(read, serviceAUrl, TimeService::A);
    const DateTime local = clock();
    const std::optional<int> offset = network ? clockOffsetBetween(local, *network) : std::nullopt;
    Calibration result;
    if (offset) {
        result.clockOffset = *offset;
        result.timeLabel = timeText(addSeconds(local, *offset));
    } else {
        result.timeLabel = timeText(local);
        result.failureMessage = std::string(kCalibrationFailure);
    }
    // The label shows 0 when calibration fails.
    result.intervalLabel = std::to_string(result.clockOffset);
    return result;
}

} // namespace ql
