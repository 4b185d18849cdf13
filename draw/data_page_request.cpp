/*
 * Builds the data-page request for a lottery and turns the reply into a parsed history.
 * fetchDrawHistory passes the page reader a URL and a size bound, both derived from the same
 * count. It then decodes the reply from GBK and parses it.
 */
#include "draw/data_page_request.h"

#include "base/gbk.h"

#include "ql_build_settings.h"

namespace ql {

std::string defaultDataEndpoint() {
    return "http://" + std::string(build::kServerHost) + ":" + std::to_string(build::kServerPort) +
           std::string(build::kDataPagePath);
}

std::string dataPageUrl(std::string_view endpoint, std::string_view lotteryCode, int count) {
    // Only a count of exactly 0 becomes 100; any other count, negative included, goes into the URL
    // as it is.
    return std::string(endpoint) + "?c=" + std::string(lotteryCode) +
           "&j=" + std::to_string(count == 0 ? 100 : count);
}

std::size_t dataPageReplyLimit(int count) {
    constexpr std::size_t kPageBytes = 64 * 1024;
    constexpr std::size_t kRecordBytes = 256;
    // Counts of 0 or below are taken as 100. Example: 100 draws give 101 × 256 + 65536 = 91392
    // bytes.
    const std::size_t records = static_cast<std::size_t>(count <= 0 ? 100 : count) + 1; // record 0 too
    return kPageBytes + records * kRecordBytes;
}

DrawFetch fetchDrawHistory(const PageRead& read, std::string_view endpoint, std::string_view lotteryCode,
                           int count) {
    DrawFetch fetch;
    const PageReply reply = read(dataPageUrl(endpoint, lotteryCode, count), dataPageReplyLimit(count));
    // When the reply tests false only its error is kept; answered stays false and the history
    // stays empty.
    if (!reply) {
        fetch.error = reply.error;
        return fetch;
    }
    fetch.answered = true;
    fetch.history = parseHistory(gbkToUtf8(*reply));
    return fetch;
}

} // namespace ql
