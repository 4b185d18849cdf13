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

// The codes in force during a replay. Where the codes are digits only their bits are made for
// each period; the text of the last codes is made once at the end.
class CodesInForce {
  public:
    CodesInForce(const FamilyRule& rule, const PreparedFormula& formula, int codeCount,
                 std::span<const FamilyRule::DigitHitTest> rowTests)
        : m_rule(rule), m_formula(formula), m_codeCount(codeCount), m_digitsOnly(rule.codesAreDigits()),
          m_rowTests(m_digitsOnly ? rowTests : std::span<const FamilyRule::DigitHitTest>()) {}

    void predict(std::string_view draw) {
        if (m_digitsOnly) {
            m_from = draw;
            m_digits = FamilyRule::codeDigits(m_formula, draw, m_codeCount);
        } else {
            m_text = m_rule.codes(m_formula, draw, m_codeCount);
            m_digits = FamilyRule::codeDigits(m_text);
        }
    }

    // Whether grid row `row`, whose result is `draw`, settles the codes as a hit.
    bool hit(int row, std::string_view draw) const {
        if (!m_rowTests.empty())
            return m_rowTests[static_cast<std::size_t>(row - 1)].hits(m_digits.mask);
        return m_rule.hits(draw, m_text, m_digits);
    }

    std::string text() const { return m_digitsOnly ? m_rule.codes(m_formula, m_from, m_codeCount) : m_text; }

  private:
    const FamilyRule& m_rule;
    const PreparedFormula& m_formula;
    const int m_codeCount;
    const bool m_digitsOnly;
    const std::span<const FamilyRule::DigitHitTest> m_rowTests; // where the codes are digits
    std::string_view m_from; // the draw the codes came from
    std::string m_text;      // the codes, where they are not digits only
    FamilyRule::CodeDigits m_digits;
};

// Whether the accuracy could still reach the threshold if every one of `drawsLeft` draws settled
// a period with a hit. More hits never lower the accuracy and more misses never raise it, and
// each period takes at least one draw, so nothing the replay can still count does better.
bool thresholdStillReachable(const SearchCounters& c, int drawsLeft, double threshold) {
    // Rounding to two decimals and to a float moves an accuracy by less than 0.01, so only a best
    // case that close to the threshold needs the exact rule; the rest is one division.
    const double best = static_cast<double>(c.hits + drawsLeft) / (c.hits + drawsLeft + c.misses) * 100.0;
    if (best < threshold - 0.02)
        return false;
    if (best > threshold + 0.02)
        return true;
    return atLeast(static_cast<double>(accuracyPercent(c.hits + drawsLeft, c.misses)), threshold);
}

} // namespace

Verification verifyFormula(std::span<const GridRow> rows, int startItem, const FamilyRule& rule,
                           const PreparedFormula& formula, int codeCount, double periodLength,
                           std::optional<double> threshold, std::span<const FamilyRule::DigitHitTest> rowTests) {
    Verification v;
    if (!planWindowFits(rows.size(), startItem))
        return v;
    const auto result = [rows](int row) -> std::string_view {
        return rows[static_cast<std::size_t>(row - 1)].result;
    };
    int row = startItem - 3;
    CodesInForce codes(rule, formula, codeCount,
                       rowTests.size() >= rows.size() ? rowTests : std::span<const FamilyRule::DigitHitTest>());
    codes.predict(result(row + 1));

    while (row > 0) {
        int i = 1;
        bool ended = false;
        for (; atMost(i, periodLength + 1); ++i) {
            const std::string_view draw = result(row);
            if (codes.hit(row, draw)) {
                countHit(v.counters);
                ended = true;
            } else if (std::fabs(i - periodLength) <= kTolerance) {
                countMiss(v.counters);
                // Rows row − 1 down to 1 are left to replay.
                if (threshold && !thresholdStillReachable(v.counters, row - 1, *threshold)) {
                    v.belowThreshold = true;
                    return v;
                }
                ended = true;
            }
            if (ended) {
                codes.predict(draw);
                --row;
                break;
            }
            --row;
            if (row == 0) {
                v.openDraws = i;
                v.codes = codes.text();
                return v;
            }
        }
        // A period length below 0 would test no draw at all and never reach row 0.
        if (!ended && i == 1)
            break;
    }
    v.openDraws = 0;
    v.codes = codes.text();
    return v;
}

std::vector<FamilyRule::DigitHitTest> digitHitTests(std::span<const GridRow> rows, const FamilyRule& rule) {
    std::vector<FamilyRule::DigitHitTest> tests;
    if (!rule.codesAreDigits())
        return tests;
    tests.reserve(rows.size());
    for (const GridRow& row : rows)
        tests.push_back(rule.digitHitTest(row.result));
    return tests;
}

bool reachesThreshold(const Verification& verification, double threshold) {
    const SearchCounters& c = verification.counters;
    return !verification.belowThreshold && hasAccuracy(c) &&
           atLeast(static_cast<double>(accuracyPercent(c.hits, c.misses)), threshold);
}

FoundRow foundRow(std::string formula, const Verification& verification) {
    const SearchCounters& c = verification.counters;
    FoundRow row;
    row.formula = std::move(formula);
    row.codes = verification.codes;
    row.accuracy = accuracyPercent(c.hits, c.misses);
    row.openDraws = verification.openDraws;
    row.maxHitStreak = c.maxHitStreak;
    row.hitStreak = c.hitStreak;
    row.maxMissStreak = c.maxMissStreak;
    row.missStreak = c.missStreak;
    return row;
}

} // namespace ql
