/*
 * Builds both time services' JSON replies from one local time: the draw-time text of its epoch
 * seconds and its compact digits, with service B adding those seconds as a number.
 */
#include "server/time_service.h"

#include "server/draw_schedule.h"

namespace ql {

std::string timeServiceAReply(const DateTime& now) {
    return R"({"code":"1","msg":"ok","sysTime2":")" + drawTimeText(toEpochSeconds(now)) +
           R"(","sysTime1":")" + compactDigits(now) + "\"}";
}

std::string timeServiceBReply(const DateTime& now) {
    const long long seconds = toEpochSeconds(now);
    return R"({"code":"0","currentTime":")" + drawTimeText(seconds) + R"(","currentTime2":")" +
           compactDigits(now) + R"(","timestamp":)" + std::to_string(seconds) + "}";
}

} // namespace ql
