// A time service's reply, whatever it holds: the value extracted, read and turned into an offset.
#include "net/network_time.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const ql::PageRead read = [&reply](const std::string&, std::size_t) -> std::optional<std::string> {
        return reply;
    };
    const ql::TimeServiceUrls urls{"a", "b"};
    const ql::DateTime local{2023, 9, 14, 8, 48, 8};
    const ql::NetworkTime time = ql::startupNetworkTime(read, urls, [&] { return local; });
    if (time.failureMessage.empty() == false && time.clockOffset != 0)
        __builtin_trap();
    (void)ql::calibrateClock(read, urls.a, [&] { return local; });
    return 0;
}
