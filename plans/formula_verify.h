#pragma once
// The replay of one formula over a window of draws with the plan period rule, as the formula
// search counts it: hits, misses and their streaks instead of grid marks.

#include "draw/draw_history.h"
#include "formula/prepared_formula.h"
#include "plans/found_row.h"
#include "plans/plan_family.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ql {

// Per formula, all 0 when it starts.
struct SearchCounters {
    std::int32_t hits = 0;
    std::int32_t misses = 0;
    std::int32_t hitStreak = 0;
    std::int32_t maxHitStreak = 0;
    std::int32_t missStreak = 0;
    std::int32_t maxMissStreak = 0;

    friend bool operator==(const SearchCounters&, const SearchCounters&) = default;
};

struct Verification {
    SearchCounters counters;
    std::string codes; // for the open or the coming period
    int openDraws = 0; // draws of the open period already replayed; 0 when the newest draw ended one
    // The replay stopped at a miss after which even a hit in every draw left could not lift the
    // accuracy to the threshold; the counters are those up to that miss.
    bool belowThreshold = false;
};

// Replays the formula from grid row startItem − 3 up to row 1 (rows[0]); the first codes come from
// the row below. `rule` is the plan type's rule (with its 龙虎 pair), codeCount the 码数 and
// periodLength the 期数 of the replay. A window the rows cannot hold completes no period.
// With a threshold (an accuracy in percent, as the search lists by), the replay ends early once
// the formula cannot reach it; a formula that can is replayed to the end as without one.
// rowTests, when given, holds rule.digitHitTest of every row's result (rowTests[0] for rows[0]),
// worked out once for the many formulas a search replays over the same rows.
Verification verifyFormula(std::span<const GridRow> rows, int startItem, const FamilyRule& rule,
                           const PreparedFormula& formula, int codeCount, double periodLength,
                           std::optional<double> threshold = std::nullopt,
                           std::span<const FamilyRule::DigitHitTest> rowTests = {});

// rule.digitHitTest of every row's result, or nothing for a rule whose codes are not digits.
std::vector<FamilyRule::DigitHitTest> digitHitTests(std::span<const GridRow> rows, const FamilyRule& rule);

// Whether a replay's accuracy reaches the threshold: how the search decides what it lists.
bool reachesThreshold(const Verification& verification, double threshold);

// Whether a verification completed a period and so has an accuracy.
inline bool hasAccuracy(const SearchCounters& counters) {
    return counters.hits + counters.misses > 0;
}

// The found-formula row of a verified formula.
FoundRow foundRow(std::string formula, const Verification& verification);

} // namespace ql
