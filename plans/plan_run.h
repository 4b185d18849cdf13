#pragma once
// A plan run: the formula replayed over a window of recorded draws, each plan settled at its first
// hit or after its last draw, every tested draw marked, and the plan still in force at the end.

#include "draw/draw_history.h"
#include "draw/lottery_kind.h"
#include "formula/prepared_formula.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// A plan that ended inside the window.
struct SettledPlan {
    std::string firstSerial; // the plan's range as it stood when it began
    std::string lastSerial;
    std::string codes;
    std::string serial; // the draw that settled it
    std::string result;
    int ordinal = 0; // that draw's place within the plan, from 1
    bool hit = false;
    std::string drawClass; // 龙虎 plans: "龙", "虎" or "和" of the settling draw; empty otherwise

    friend bool operator==(const SettledPlan&, const SettledPlan&) = default;
};

// The plan in force after the newest draw.
struct PendingPlan {
    std::string firstSerial;
    std::string lastSerial;
    std::string codes;
    int ordinal = 1; // the coming draw's place within the plan

    friend bool operator==(const PendingPlan&, const PendingPlan&) = default;
};

// Columns 7 ("计划") and 8 ("验证") of one tested grid row.
struct GridMark {
    int row = 0;       // grid row, 1 = newest
    std::string plan;  // the codes in force when the row was tested
    std::string check; // "√" for a hit, "×" otherwise
    unsigned colour = kColourRed;

    friend bool operator==(const GridMark&, const GridMark&) = default;
};

struct PlanRunRequest {
    std::span<const GridRow> rows; // rows[0] is grid row 1, the newest draw
    int startItem = 23;            // item index s of the start-issue list: grid row s − 3
    std::string planType;
    std::string pairText; // the selected position text; picks the 龙虎 pair
    std::string formula = "ABCDE";
    int codeCount = 5;
    int periods = 4; // plan length P, a whole number of at least 1
    const LotteryKind* lottery = nullptr;
    FormulaPath path = FormulaPath::Compiled; // Literal: the text evaluator, the reference
};

struct PlanRun {
    std::vector<SettledPlan> settled; // oldest first
    PendingPlan pending;
    int hits = 0;
    int misses = 0;
    int window = 0;              // s − 3, the number of draws tested
    std::vector<GridMark> marks; // one per tested row, oldest row first
};

// Whether the rows hold the window of start item s: grid row s − 3 at least 1 and a draw below it.
bool planWindowFits(std::size_t rowCount, int startItem);

// The serial of an issue text: the text after its first "-" (empty without one).
std::string_view issueSerial(std::string_view issue);

// Replays the plan; nullopt when the window does not fit the rows or no lottery is given.
// Dispatches by plan type to the shared, kill or poison rules; keeps nothing between calls.
std::optional<PlanRun> runPlan(const PlanRunRequest& request);

} // namespace ql
