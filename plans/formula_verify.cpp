#include "plans/formula_verify.h"

#include "base/number_text.h"
#include "plans/plan_accuracy.h"
#include "plans/plan_run.h"

#include <algorithm>
#include <cmath>

namespace ql {

namespace {

void countHit(SearchCounters& c) {
    ++c.hits;
    ++c.hitStreak;
    c.missStreak = 0;
    c.maxHitStreak = std::max(c.maxHitStreak, c.hitStreak);
}

void countMiss(SearchCounters& c) {
    ++c.misses;
    ++c.missStreak;
    c.hitStreak = 0;
    c.maxMissStreak = std::max(c.maxMissStreak, c.missStreak);
}

} // namespace

Verification verifyFormula(std::span<const GridRow> rows, int startItem, const FamilyRule& rule,
                           const PreparedFormula& formula, int codeCount, double periodLength) {
    Verification v;
    if (!planWindowFits(rows.size(), startItem))
        return v;
    const auto result = [rows](int row) -> std::string_view {
        return rows[static_cast<std::size_t>(row - 1)].result;
    };
    int row = startItem - 3;
    v.codes = rule.codes(formula, result(row + 1), codeCount);
    FamilyRule::CodeDigits codeDigits = FamilyRule::codeDigits(v.codes);

    while (row > 0) {
        int i = 1;
        bool ended = false;
        for (; atMost(i, periodLength + 1); ++i) {
            const std::string_view draw = result(row);
            if (rule.hits(draw, v.codes, codeDigits)) {
                countHit(v.counters);
                ended = true;
            } else if (std::fabs(i - periodLength) <= kTolerance) {
                countMiss(v.counters);
                ended = true;
            }
            if (ended) {
                v.codes = rule.codes(formula, draw, codeCount);
                codeDigits = FamilyRule::codeDigits(v.codes);
                --row;
                break;
            }
            --row;
            if (row == 0) {
                v.openDraws = i;
                return v;
            }
        }
        // A period length below 0 would test no draw at all and never reach row 0.
        if (!ended && i == 1)
            break;
    }
    v.openDraws = 0;
    return v;
}

FoundRow foundRow(std::string formula, const Verification& verification) {
    const SearchCounters& c = verification.counters;
    return {std::move(formula),
            accuracyText(accuracyPercent(c.hits, c.misses)),
            verification.codes,
            std::to_string(verification.openDraws),
            std::to_string(c.maxHitStreak),
            std::to_string(c.hitStreak),
            std::to_string(c.maxMissStreak),
            std::to_string(c.missStreak)};
}

} // namespace ql
