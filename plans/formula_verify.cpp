#include "plans/formula_verify.h"

#include "base/number_text.h"
#include "plans/plan_accuracy.h"
#include "plans/plan_family.h"
#include "plans/plan_run.h"

#include <algorithm>
#include <cmath>

namespace ql {

namespace {

// One formula's replay; the rule is rebuilt at each prediction because the pair is read then.
class Verifier {
  public:
    Verifier(std::span<const GridRow> rows, std::string_view kind, PredictionInputs& inputs)
        : m_rows(rows), m_kind(kind), m_inputs(inputs), m_rule(kind, {}) {}

    std::string_view result(int row) const { return m_rows[static_cast<std::size_t>(row - 1)].result; }

    std::string predict(std::string_view draw) {
        const std::string formula = m_inputs.formula();
        const int count = m_inputs.codeCount();
        if (m_rule.family() == PlanFamily::DragonTiger)
            m_rule = FamilyRule(m_kind, m_inputs.pairText());
        return m_rule.codes(formula, draw, count);
    }

    bool hits(std::string_view draw, std::string_view codes) const { return m_rule.hits(draw, codes); }

  private:
    std::span<const GridRow> m_rows;
    std::string_view m_kind;
    PredictionInputs& m_inputs;
    FamilyRule m_rule;
};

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

Verification verifyFormula(std::span<const GridRow> rows, int startItem, std::string_view kind,
                           PredictionInputs& inputs) {
    Verification v;
    if (!planWindowFits(rows.size(), startItem))
        return v;
    Verifier verifier(rows, kind, inputs);
    int row = startItem - 3;
    v.codes = verifier.predict(verifier.result(row + 1));

    while (row > 0) {
        const double n = inputs.periodLength();
        int i = 1;
        bool ended = false;
        for (; atMost(i, n + 1); ++i) {
            const std::string_view draw = verifier.result(row);
            if (verifier.hits(draw, v.codes)) {
                countHit(v.counters);
                ended = true;
            } else if (std::fabs(i - inputs.periodLength()) <= kTolerance) {
                countMiss(v.counters);
                ended = true;
            }
            if (ended) {
                v.codes = verifier.predict(draw);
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
