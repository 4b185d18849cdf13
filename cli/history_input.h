#pragma once
// Reading the data-page reply that [history] subcommands take on standard input.

#include "cli/command.h"
#include "draw/draw_history.h"
#include "draw/lottery_kind.h"

#include <istream>

namespace ql::cli {

// The whole of standard input, decoded from GBK and parsed as a full history load.
History readHistoryInput(std::istream& in);

// The lottery of `--lottery CODE` (default cqssc); a UsageError for an unknown code.
const LotteryKind& lotteryOption(const Invocation& invocation);

inline const OptionSpec kLotteryOption{"--lottery", true};

} // namespace ql::cli
