// issue-range, next-draw and time: the issue arithmetic and time texts.

#include "base/time_text.h"
#include "cli/command.h"
#include "draw/issue_schedule.h"

namespace ql::cli {

namespace {

// A lottery named by its data-page code or its display name.
const LotteryKind& lotteryArgument(const std::string& text) {
    // The code is tried before the name, so a text that matches both resolves as a code; a text
    // matching neither throws WrongCall.
    if (const LotteryKind* kind = lotteryByCode(text))
        return *kind;
    if (const LotteryKind* kind = lotteryByName(text))
        return *kind;
    throw WrongCall("unknown lottery '" + text + "' (cqssc, hn300, hn60, qqffc or txffc)");
}

// Prints the start and end serials that planIssueRange derives from the START and LENGTH texts,
// separated by one space.
int runIssueRange(const Invocation& call, Io& io) {
    // At most three positionals, read below by index in the order the command declares them.
    call.expectAtMost(3);
    const LotteryKind& lottery = lotteryArgument(call.argument(0, "LOTTERY"));
    const IssueRange range = planIssueRange(lottery, call.argument(1, "START"), call.argument(2, "LENGTH"));
    io.out << range.startSerial << ' ' << range.endSerial << '\n';
    return 0;
}

int runNextDraw(const Invocation& call, Io& io) {
    call.expectAtMost(2);
    const LotteryKind& lottery = lotteryArgument(call.argument(0, "LOTTERY"));
    // The clock is read once here, and nextDrawTime counts forward from the TIMETEXT argument.
    io.out << nextDrawTime(lottery, call.argument(1, "TIMETEXT"), localNow()) << '\n';
    return 0;
}

int runTime(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    const std::string& text = call.argument(0, "TEXT");
    const DateTime now = localNow();
    // An empty TEXT means now; otherwise readTimeText parses it. compactTime gets the raw text and
    // this same now, so both printed lines rest on one reading of the clock.
    const DateTime time = text.empty() ? now : readTimeText(text);
    io.out << compactTime(text, now) << '\n' << timeText(time) << '\n';
    return 0;
}

// Shared as the first positional of issue-range and next-draw, so both describe LOTTERY alike.
const PositionalSpec kLottery{"LOTTERY", "The lottery: its code (cqssc, hn300, hn60, qqffc, txffc) or name"};

// Each registration pairs a command name and summary with its positionals in argument order and
// its handler; that order must match the indexes the handler passes to argument().
const RegisterCommand issueRange{
    {"issue-range",
     "Print the normalised start serial and the end serial of a plan's issues",
     {kLottery, {"START", "The start issue"}, {"LENGTH", "The number of issues"}},
     {},
     runIssueRange}};
const RegisterCommand nextDraw{{"next-draw",
                                "Print the time text of the next draw",
                                {kLottery, {"TIMETEXT", "The time to count from (empty: now)"}},
                                {},
                                runNextDraw}};
const RegisterCommand time{{"time",
                            "Print the fourteen digits of a time text's compact form, then the parsed time",
                            {{"TEXT", "The time text (empty: now)"}},
                            {},
                            runTime}};

} // namespace

} // namespace ql::cli
