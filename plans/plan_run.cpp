/*
 * Replays a formula's plans over a window of grid rows, oldest first, counting row numbers down
 * from s − 3 to the newest row 1. Each plan's codes come from the draw just before its first draw,
 * and FamilyRule tests each draw. planIssueRange turns the first draw's serial and the length P
 * into the plan's serial range. A plan ends at its first hit or at its P-th draw, and the settling
 * draw supplies the next plan's codes.
 */
#include "plans/plan_run.h"

#include "base/number_text.h"
#include "draw/issue_schedule.h"
#include "plans/plan_family.h"

namespace ql {

namespace {

constexpr std::string_view kHitCheck = "√";
constexpr std::string_view kMissCheck = "×";

// The run's view of the grid by row number (1 = newest).
class GridRows {
  public:
    explicit GridRows(std::span<const GridRow> rows) : m_rows(rows) {}
    const GridRow& row(int number) const { return m_rows[static_cast<std::size_t>(number - 1)]; }
    std::string_view result(int number) const { return row(number).result; }
    std::string serial(int number) const { return std::string(issueSerial(row(number).issue)); }

  private:
    std::span<const GridRow> m_rows;
};

} // namespace

// The arithmetic is done in long long so that s − 3 cannot overflow. The window needs one row
// beyond its draws for the first plan's codes: s = 23 gives first row 20 and needs at least 21
// rows.
bool planWindowFits(std::size_t rowCount, int startItem) {
    const long long first = static_cast<long long>(startItem) - 3;
    return first >= 1 && static_cast<unsigned long long>(first) + 1 <= rowCount;
}

// Only the first dash counts: "a-b-c" gives "b-c".
std::string_view issueSerial(std::string_view issue) {
    const auto dash = issue.find('-');
    return dash == std::string_view::npos ? std::string_view{} : issue.substr(dash + 1);
}

std::optional<PlanRun> runPlan(const PlanRunRequest& request) {
    if (!request.lottery || request.periods < 1 || !planWindowFits(request.rows.size(), request.startItem))
        return std::nullopt;
    const LotteryKind& lottery = *request.lottery;
    const FamilyRule rule(request.planType, request.pairText);
    const GridRows grid(request.rows);
    const std::string length = writeNumber(request.periods);
    const PreparedFormula formula(request.formula, request.path);
    auto codesFrom = [&](int row) { return rule.codes(formula, grid.result(row), request.codeCount); };

    PlanRun run;
    run.window = request.startItem - 3;
    int r = run.window;
    IssueRange range = planIssueRange(lottery, grid.serial(r), length);
    // Row r + 1 is the draw before the window's first tested draw; planWindowFits ensures it
    // exists.
    std::string codes = codesFrom(r + 1);
    int pendingOrdinal = 1;

    while (r > 0) {
        const IssueRange planRange = range;
        for (int i = 1;; ++i) {
            const std::string_view result = grid.result(r);
            GridMark mark{r, codes, std::string(kMissCheck), kColourRed};
            const bool hit = rule.hits(result, codes);
            // Every settlement adds exactly one hit or one miss, so hits + misses equals the
            // number of settled plans.
            if (hit || i == request.periods) {
                run.settled.push_back({planRange.startSerial, planRange.endSerial, codes, grid.serial(r),
                                       std::string(result), i, hit, rule.drawClass(result)});
                if (hit) {
                    mark.check = kHitCheck;
                    mark.colour = kColourBlue;
                    ++run.hits;
                } else {
                    ++run.misses;
                }
                run.marks.push_back(std::move(mark));
                codes = codesFrom(r);
                --r;
                break;
            }
            run.marks.push_back(std::move(mark));
            --r;
            // The plan stays open at the newest row. With P = 4 and rows 5 to 1, a hit at row 4
            // settles plan one with ordinal 2. Plan two then tests rows 3, 2 and 1 without a hit
            // and stays pending at ordinal 4, keeping its range and codes.
            if (r == 0) {
                pendingOrdinal = i + 1;
                break;
            }
        }
        if (pendingOrdinal > 1)
            break;
        // The next plan starts with the draw after the settling one; after the newest draw it is
        // the newest serial plus one, which the range normalises into the next day where needed.
        const std::string first = r > 0 ? grid.serial(r) : writeNumber(readNumber(grid.serial(1)) + 1);
        range = planIssueRange(lottery, first, length);
    }

    run.pending = {range.startSerial, range.endSerial, codes, pendingOrdinal};
    return run;
}

} // namespace ql
