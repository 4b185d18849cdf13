/*
 * Reads a history from standard input within fixed bounds: total bytes, record count and the
 * length of each record. It then decodes the history from GBK and parses it. The checks run on the
 * raw bytes first, so oversized input is refused before any decoding or splitting. The file also
 * maps the --lottery option to a lottery kind.
 */
#include "cli/history_input.h"

#include "base/gbk.h"
#include "base/text_split.h"

#include <algorithm>

namespace ql::cli {

namespace {

// Standard input read up to one byte past the limit, so that more is seen without being kept.
std::string readInputWithin(std::istream& in, std::size_t limit) {
    std::string bytes;
    char piece[1 << 16];
    // Reads in 64 KB pieces and stops once the total passes the limit, so at most one piece beyond
    // it is held. A short last read fails the stream, but its gcount bytes are still appended.
    while (bytes.size() <= limit && (in.read(piece, sizeof piece) || in.gcount() > 0))
        bytes.append(piece, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit)
        throw UsageError("standard input holds more than the " + std::to_string(limit) +
                         " bytes a history may have");
    return bytes;
}

// The payload's records are counted and measured before anything is split.
void checkHistoryRecords(std::string_view reply) {
    const std::string payload = textBetween(reply, "$", "$");
    std::size_t records = 0;
    // A record runs from `at` to the next '#' or the payload's end. "ab#c" gives "ab" and "c", and
    // a trailing '#' adds no empty record, since `at` then equals the size.
    for (std::size_t at = 0; at < payload.size(); ++records) {
        const std::size_t end = std::min(payload.find('#', at), payload.size());
        if (end - at > kHistoryRecordLength)
            throw UsageError("record " + std::to_string(records) + " of the history is longer than " +
                             std::to_string(kHistoryRecordLength) + " bytes");
        // `records` is the zero-based index of the record being measured, so with a limit of
        // 100000 only a 100001st record throws.
        if (records == kHistoryRecordLimit)
            throw UsageError("the history holds more than " + std::to_string(kHistoryRecordLimit) +
                             " records");
        at = end + 1;
    }
}

} // namespace

History readHistoryInput(std::istream& in) {
    const std::string bytes = readInputWithin(in, kHistoryInputLimit);
    checkHistoryRecords(bytes);
    // Decoding and parsing see only input that passed both checks above.
    return parseHistory(gbkToUtf8(bytes));
}

const LotteryKind& lotteryOption(const Invocation& invocation) {
    // Without the option the code is cqssc; a code that lotteryByCode doesn't know gives null and
    // is reported as a wrong call listing the known codes.
    const std::string code = invocation.value("--lottery", "cqssc");
    const LotteryKind* lottery = lotteryByCode(code);
    if (!lottery)
        throw WrongCall("--lottery: unknown lottery code '" + code +
                        "' (cqssc, hn300, hn60, qqffc or txffc)");
    return *lottery;
}

} // namespace ql::cli
