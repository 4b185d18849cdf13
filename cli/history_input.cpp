#include "cli/history_input.h"

#include "base/gbk.h"

#include <iterator>

namespace ql::cli {

History readHistoryInput(std::istream& in) {
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseHistory(gbkToUtf8(bytes));
}

const LotteryKind& lotteryOption(const Invocation& invocation) {
    const std::string code = invocation.value("--lottery", "cqssc");
    const LotteryKind* lottery = lotteryByCode(code);
    if (!lottery)
        throw UsageError("unknown lottery code '" + code + "' (cqssc, hn300, hn60, qqffc or txffc)");
    return *lottery;
}

} // namespace ql::cli
