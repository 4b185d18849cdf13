#pragma once
// The replay of one formula over a window of draws with the plan period rule, as the formula
// search counts it: hits, misses and their streaks instead of grid marks.

#include "draw/draw_history.h"
#include "plans/found_row.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ql {

// The values a prediction reads when it is made. The window answers with the live contents of
// its controls, so edits made during a search take effect at the next read.
class PredictionInputs {
  public:
    virtual ~PredictionInputs() = default;
    virtual std::string formula() = 0;  // `找公式编辑框`, read at each prediction
    virtual int codeCount() = 0;        // `码数编辑框`, read at each prediction
    virtual std::string pairText() = 0; // `计划类型组合框`, picks the 龙虎 pair at each prediction
    virtual double periodLength() = 0;  // `期数编辑框`, read at each period start and each draw
};

// Inputs that never change, for a verification outside the window.
class FixedPredictionInputs final : public PredictionInputs {
  public:
    FixedPredictionInputs(std::string formula, int codeCount, std::string pairText, double periodLength)
        : m_formula(std::move(formula)), m_codeCount(codeCount), m_pairText(std::move(pairText)),
          m_periodLength(periodLength) {}
    std::string formula() override { return m_formula; }
    int codeCount() override { return m_codeCount; }
    std::string pairText() override { return m_pairText; }
    double periodLength() override { return m_periodLength; }

  private:
    std::string m_formula;
    int m_codeCount;
    std::string m_pairText;
    double m_periodLength;
};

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
};

// Replays the formula from grid row startItem − 3 up to row 1 (rows[0]); the first codes come from
// the row below. A window the rows cannot hold completes no period.
Verification verifyFormula(std::span<const GridRow> rows, int startItem, std::string_view kind,
                           PredictionInputs& inputs);

// Whether a verification completed a period and so has an accuracy.
inline bool hasAccuracy(const SearchCounters& counters) {
    return counters.hits + counters.misses > 0;
}

// The eight columns of the found-formula row of a verified formula.
FoundRow foundRow(std::string formula, const Verification& verification);

} // namespace ql
