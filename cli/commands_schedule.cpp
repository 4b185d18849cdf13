// issue-range, next-draw and time: the issue arithmetic and time texts.

#include "base/time_text.h"
#include "cli/command.h"
#include "draw/issue_schedule.h"

namespace ql::cli {

namespace {

// A lottery named by its data-page code or its display name.
const LotteryKind& lotteryArgument(const std::string& text) {
    if (const LotteryKind* kind = lotteryByCode(text))
        return *kind;
    if (const LotteryKind* kind = lotteryByName(text))
        return *kind;
    throw UsageError("unknown lottery '" + text + "' (cqssc, hn300, hn60, qqffc or txffc)");
}

int runIssueRange(const Invocation& call, Io& io) {
    call.expectAtMost(3);
    const LotteryKind& lottery = lotteryArgument(call.argument(0, "LOTTERY"));
    const IssueRange range = planIssueRange(lottery, call.argument(1, "START"), call.argument(2, "LENGTH"));
    io.out << range.startSerial << ' ' << range.endSerial << '\n';
    return 0;
}

int runNextDraw(const Invocation& call, Io& io) {
    call.expectAtMost(2);
    const LotteryKind& lottery = lotteryArgument(call.argument(0, "LOTTERY"));
    io.out << nextDrawTime(lottery, call.argument(1, "TIMETEXT"), localNow()) << '\n';
    return 0;
}

int runTime(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    const std::string& text = call.argument(0, "TEXT");
    const DateTime now = localNow();
    const DateTime time = text.empty() ? now : readTimeText(text);
    io.out << compactTime(text, now) << '\n' << timeText(time) << '\n';
    return 0;
}

const RegisterCommand issueRange{{"issue-range", {}, runIssueRange}};
const RegisterCommand nextDraw{{"next-draw", {}, runNextDraw}};
const RegisterCommand time{{"time", {}, runTime}};

} // namespace

} // namespace ql::cli
