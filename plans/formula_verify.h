#pragma once
// The replay of one formula over a window of draws with the plan period rule, as the formula
// search counts it: hits, misses and their streaks instead of grid marks.

#include "draw/draw_history.h"
#include "formula/block_formula.h"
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

// A worker's replays of many formulas over the same rows on the block path: the rows' draws laid out
// for blocks, and for the formula under test the codes from each row, worked out a block of rows at
// a time when the replay first needs one of them. A block takes the rows the replay is likely to
// need next: consecutive rows where periods often end early, every period length's row where they
// mostly run their full length (learnt from the formulas replayed so far).
class BlockReplay {
  public:
    explicit BlockReplay(std::span<const GridRow> rows,
                         block_kernel::Kernel kernel = block_kernel::fastestKernel());

    std::span<const GridRow> rows() const { return m_rows; }
    // The formula under test; assign a new one before each replay.
    BlockFormula& formula() { return m_formula; }
    const BlockFormula& formula() const { return m_formula; }

    // For verifyFormula: starts the replay of the formula now assigned.
    void begin(int codeCount, double periodLength);
    // The code digits predicted from grid row `row` (rows[row − 1]).
    unsigned codeDigits(int row);
    // Those codes as formulaDigits writes them unordered, from their bits where these tell all
    // (BlockFormula::numericValues and a five-digit draw); nullopt elsewhere.
    std::optional<std::string> unorderedCodes(int row);
    // A period of `draws` draws ended.
    void periodEnded(int draws);

    // The blocks worked out over every replay so far against the rows whose codes the replays
    // took (one before the first period, one after each period ended): where the rule's codes are
    // digits they come from the blocks, and rows worked out but never read are the block path's
    // waste (the search benchmark prints it).
    struct Usage {
        std::uint64_t blocks = 0;
        std::uint64_t rowsWorkedOut = 0;
        std::uint64_t rowsRead = 0;
    };
    Usage usage() const;

  private:
    void computeBlock(int row);

    std::span<const GridRow> m_rows;
    DrawTable m_draws;
    BlockFormula m_formula;
    int m_codeCount = 0;
    int m_periodStride = 0; // the period length where it is a whole number, else 0
    // The codes from each row, valid where m_stamps[row] == m_stamp.
    std::vector<unsigned> m_codes;
    std::vector<std::uint32_t> m_stamps;
    std::uint32_t m_stamp = 0;
    int m_stride = 1; // between the rows of a block
    // Periods, those that ran their full length, and their draws, over the recent replays and in
    // the replay under way.
    double m_periods = 0;
    double m_fullPeriods = 0;
    double m_periodDraws = 0;
    int m_replayPeriods = 0;
    int m_replayFullPeriods = 0;
    int m_replayPeriodDraws = 0;
    // For usage(): counted per block and per replay, never per row read.
    std::uint64_t m_blocks = 0;
    std::uint64_t m_rowsWorkedOut = 0;
    std::uint64_t m_replays = 0;
    std::uint64_t m_periodsEnded = 0; // by the replays before the one under way
};

// verifyFormula of replay.formula() over replay.rows(), its codes worked out in blocks.
Verification verifyFormula(BlockReplay& replay, int startItem, const FamilyRule& rule, int codeCount,
                           double periodLength, std::optional<double> threshold = std::nullopt,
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
