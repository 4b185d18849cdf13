// The update answer in arbitrary bytes and arbitrary arrival splits: the bytes written are the
// bytes received after the header, all of them once the download completes, and never more than
// the bound (small here, so the fuzzer reaches it).
#include "net/update_receiver.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte sets the arrival size.
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr long long kBound = 4096;
    ql::UpdateReceiver receiver(kBound);
    std::string file;
    int creates = 0;
    bool complete = false;
    for (std::size_t at = 0; at < answer.size(); at += piece) {
        const ql::ArrivalStep step = receiver.receive(answer.substr(at, piece));
        if (step.createFile) {
            ++creates;
            file.clear();
        }
        if (creates == 0 && !step.write.empty())
            __builtin_trap();
        file += step.write;
        if (complete && (step.createFile || !step.write.empty() || step.complete || step.tooLarge))
            __builtin_trap();
        if (step.tooLarge && (step.createFile || !step.write.empty() || step.complete))
            __builtin_trap();
        complete = complete || step.complete || step.tooLarge;
    }
    if (creates > 1 || file.size() > static_cast<std::size_t>(receiver.bytesReceived()))
        __builtin_trap();
    if (receiver.complete() && file.size() != static_cast<std::size_t>(receiver.bytesReceived()))
        __builtin_trap();
    if (file.size() > static_cast<std::size_t>(kBound) ||
        (complete && receiver.complete() == receiver.tooLarge()))
        __builtin_trap();
    (void)ql::headerContentLength(answer);
    return 0;
}
