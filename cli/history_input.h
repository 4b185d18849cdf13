#pragma once
// Reading the data-page reply that [history] subcommands take on standard input.

#include "cli/command.h"
#include "draw/draw_history.h"
#include "draw/lottery_kind.h"

#include <cstddef>
#include <istream>

namespace ql::cli {

// Bounds of a history on standard input, far above any data-page reply (100 draws take about
// 4 KB, a record about 40 bytes) and low enough that a history within them is read and parsed in
// well under 100 MB of memory. Input beyond them is refused before it is parsed.
inline constexpr std::size_t kHistoryInputLimit = 8 << 20; // bytes of standard input
inline constexpr std::size_t kHistoryRecordLimit = 100000; // records of the payload
inline constexpr std::size_t kHistoryRecordLength = 1024;  // bytes of one record

// The whole of standard input, decoded from GBK and parsed as a full history load; a UsageError
// when it is beyond the bounds above.
History readHistoryInput(std::istream& in);

// The lottery of `--lottery CODE` (default cqssc); a UsageError for an unknown code.
const LotteryKind& lotteryOption(const Invocation& invocation);

inline const OptionSpec kLotteryOption{"--lottery", true, "The lottery: cqssc, hn300, hn60, qqffc or txffc",
                                       "cqssc", "CODE"};

} // namespace ql::cli
