#include "plans/formula_verify.h"

#include "base/number_text.h"
#include "formula/formula_codes.h"
#include "plans/plan_accuracy.h"
#include "plans/plan_run.h"

#include <algorithm>
#include <bit>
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

// The codes a formula predicts from grid row `row`, one draw at a time.
class PreparedCodes {
  public:
    PreparedCodes(std::span<const GridRow> rows, const FamilyRule& rule, const PreparedFormula& formula,
                  int codeCount)
        : m_rows(rows), m_rule(rule), m_formula(formula), m_codeCount(codeCount) {}

    unsigned digits(int row) const {
        return FamilyRule::codeDigits(m_formula, result(row), m_codeCount).mask;
    }
    std::string text(int row) const { return m_rule.codes(m_formula, result(row), m_codeCount); }
    void periodEnded(int) const {}

  private:
    std::string_view result(int row) const { return m_rows[static_cast<std::size_t>(row - 1)].result; }

    std::span<const GridRow> m_rows;
    const FamilyRule& m_rule;
    const PreparedFormula& m_formula;
    const int m_codeCount;
};

// The same worked out in blocks of rows.
class BlockCodes {
  public:
    BlockCodes(BlockReplay& replay, const FamilyRule& rule, int codeCount)
        : m_replay(replay), m_rule(rule), m_codeCount(codeCount) {}

    unsigned digits(int row) const { return m_replay.codeDigits(row); }
    std::string text(int row) const {
        if (m_rule.codesAreDigits())
            if (std::optional<std::string> codes = m_replay.unorderedCodes(row))
                return std::move(*codes);
        const std::string_view result = m_replay.rows()[static_cast<std::size_t>(row - 1)].result;
        return m_rule.codes(
            [&](int count, bool keepOrder) { return m_replay.formula().digits(result, count, keepOrder); },
            m_codeCount);
    }
    void periodEnded(int draws) const { m_replay.periodEnded(draws); }

  private:
    BlockReplay& m_replay;
    const FamilyRule& m_rule;
    const int m_codeCount;
};

// The codes in force during a replay. Where the codes are digits only their bits are made for
// each period; the text of the last codes is made once at the end.
template <typename Codes> class CodesInForce {
  public:
    CodesInForce(const FamilyRule& rule, const Codes& codes,
                 std::span<const FamilyRule::DigitHitTest> rowTests)
        : m_rule(rule), m_codes(codes), m_digitsOnly(rule.codesAreDigits()),
          m_rowTests(m_digitsOnly ? rowTests : std::span<const FamilyRule::DigitHitTest>()) {}

    // The codes predicted from grid row `row`.
    void predict(int row) {
        m_from = row;
        if (m_digitsOnly) {
            m_digits = {m_codes.digits(row), true};
        } else {
            m_text = m_codes.text(row);
            m_digits = FamilyRule::codeDigits(m_text);
        }
    }

    // Whether grid row `row`, whose result is `draw`, settles the codes as a hit.
    bool hit(int row, std::string_view draw) const {
        if (!m_rowTests.empty())
            return m_rowTests[static_cast<std::size_t>(row - 1)].hits(m_digits.mask);
        return m_rule.hits(draw, m_text, m_digits);
    }

    void periodEnded(int draws) const { m_codes.periodEnded(draws); }

    // Whether each row's hit test is worked out already: then hitBits tests a period at once.
    bool testsRows() const { return !m_rowTests.empty(); }
    // Bit j for a hit in grid row `row` − j, for j below `count` (at most 32).
    std::uint32_t hitBits(int row, int count) const {
        std::uint32_t bits = 0;
        for (int j = 0; j < count; ++j)
            bits |= static_cast<std::uint32_t>(m_rowTests[static_cast<std::size_t>(row - j - 1)].hits(m_digits.mask))
                    << j;
        return bits;
    }

    std::string text() const { return m_digitsOnly ? m_codes.text(m_from) : m_text; }

  private:
    const FamilyRule& m_rule;
    const Codes& m_codes;
    const bool m_digitsOnly;
    const std::span<const FamilyRule::DigitHitTest> m_rowTests; // where the codes are digits
    int m_from = 0;                                             // the row the codes came from
    std::string m_text;                                         // the codes, where they are not digits only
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

// The replay below for a whole period length of at most 32 draws with every row's hit test worked
// out: a period's draws are tested at once and its first hit found from their bits, so the replay
// takes one step a period instead of a branch on every draw's outcome, which no predictor guesses.
template <typename Codes>
Verification replayWholePeriods(CodesInForce<Codes>& codes, int row, int period, std::optional<double> threshold) {
    Verification v;
    while (row > 0) {
        // The draws this period can test: up to its length, or the rows left.
        const int available = std::min(row, period);
        const std::uint32_t hits = codes.hitBits(row, available);
        if (hits == 0 && available < period) {
            v.openDraws = available;
            v.codes = codes.text();
            return v;
        }
        const int draws = hits != 0 ? std::countr_zero(hits) + 1 : period;
        row -= draws;
        if (hits != 0) {
            countHit(v.counters);
        } else {
            countMiss(v.counters);
            if (threshold && !thresholdStillReachable(v.counters, row, *threshold)) {
                v.belowThreshold = true;
                return v;
            }
        }
        codes.periodEnded(draws);
        codes.predict(row + 1);
    }
    v.codes = codes.text();
    return v;
}

// The replay of verifyFormula with its codes from `source`.
template <typename Codes>
Verification replay(std::span<const GridRow> rows, int startItem, const FamilyRule& rule, const Codes& source,
                    double periodLength, std::optional<double> threshold,
                    std::span<const FamilyRule::DigitHitTest> rowTests) {
    Verification v;
    if (!planWindowFits(rows.size(), startItem))
        return v;
    const auto result = [rows](int row) -> std::string_view {
        return rows[static_cast<std::size_t>(row - 1)].result;
    };
    int row = startItem - 3;
    CodesInForce<Codes> codes(rule, source,
                              rowTests.size() >= rows.size() ? rowTests
                                                             : std::span<const FamilyRule::DigitHitTest>());
    codes.predict(row + 1);
    // A whole period length, as the window and the engine give it, compares as a whole number: the
    // same outcome as the tolerant comparisons, without a double per draw.
    const double nearest = std::round(periodLength);
    const int wholePeriod = std::fabs(periodLength - nearest) <= kTolerance && nearest >= 1 && nearest < 1e9
                                ? static_cast<int>(nearest)
                                : 0;
    if (wholePeriod > 0 && wholePeriod <= 32 && codes.testsRows())
        return replayWholePeriods(codes, row, wholePeriod, threshold);
    const auto withinPeriod = [&](int i) {
        return wholePeriod ? i <= wholePeriod + 1 : atMost(i, periodLength + 1);
    };
    const auto periodFull = [&](int i) {
        return wholePeriod ? i == wholePeriod : std::fabs(i - periodLength) <= kTolerance;
    };

    while (row > 0) {
        int i = 1;
        bool ended = false;
        for (; withinPeriod(i); ++i) {
            const std::string_view draw = result(row);
            if (codes.hit(row, draw)) {
                countHit(v.counters);
                ended = true;
            } else if (periodFull(i)) {
                countMiss(v.counters);
                // Rows row − 1 down to 1 are left to replay.
                if (threshold && !thresholdStillReachable(v.counters, row - 1, *threshold)) {
                    v.belowThreshold = true;
                    return v;
                }
                ended = true;
            }
            if (ended) {
                codes.periodEnded(i);
                codes.predict(row);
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

} // namespace

Verification verifyFormula(std::span<const GridRow> rows, int startItem, const FamilyRule& rule,
                           const PreparedFormula& formula, int codeCount, double periodLength,
                           std::optional<double> threshold,
                           std::span<const FamilyRule::DigitHitTest> rowTests) {
    return replay(rows, startItem, rule, PreparedCodes(rows, rule, formula, codeCount), periodLength,
                  threshold, rowTests);
}

Verification verifyFormula(BlockReplay& blocks, int startItem, const FamilyRule& rule, int codeCount,
                           double periodLength, std::optional<double> threshold,
                           std::span<const FamilyRule::DigitHitTest> rowTests) {
    blocks.begin(codeCount, periodLength);
    return replay(blocks.rows(), startItem, rule, BlockCodes(blocks, rule, codeCount), periodLength,
                  threshold, rowTests);
}

namespace {

std::vector<std::string> drawsOf(std::span<const GridRow> rows) {
    std::vector<std::string> draws;
    draws.reserve(rows.size());
    for (const GridRow& row : rows)
        draws.push_back(row.result);
    return draws;
}

} // namespace

BlockReplay::BlockReplay(std::span<const GridRow> rows, block_kernel::Kernel kernel)
    : m_rows(rows), m_draws(drawsOf(rows)), m_formula(kernel), m_codes(rows.size() + 1),
      m_stamps(rows.size() + 1, 0) {}

void BlockReplay::begin(int codeCount, double periodLength) {
    m_codeCount = codeCount;
    const double whole = std::round(periodLength);
    m_periodStride = std::fabs(periodLength - whole) <= kTolerance && whole >= 1 && whole < 1e6
                         ? static_cast<int>(whole)
                         : 0;
    // For usage(): this replay starts, and the last one's periods are all ended.
    ++m_replays;
    m_periodsEnded += static_cast<std::uint64_t>(m_replayPeriods);
    // The last replay's periods join the recent counts, which every 4,096 periods lose half
    // their weight; they choose this replay's blocks.
    m_periods += m_replayPeriods;
    m_fullPeriods += m_replayFullPeriods;
    m_periodDraws += m_replayPeriodDraws;
    m_replayPeriods = m_replayFullPeriods = m_replayPeriodDraws = 0;
    if (m_periods >= 4096) {
        m_periods /= 2;
        m_fullPeriods /= 2;
        m_periodDraws /= 2;
    }
    m_stride = 1;
    if (m_periodStride > 1 && m_periods > 0) {
        // Of a block of consecutive rows a replay uses one a period; of a block a period length
        // apart, the rows up to the first period that ends early.
        constexpr double kLanes = BlockFormula::kBlockDraws;
        const double consecutiveUse = kLanes * m_periods / std::max(m_periodDraws, 1.0);
        const double full = m_fullPeriods / m_periods;
        double fullRun = 1; // the chance that a block's worth of periods in a row run full
        for (int lane = 0; lane < BlockFormula::kBlockDraws; ++lane)
            fullRun *= full;
        const double strideUse = full >= 1 ? kLanes : (1 - fullRun) / (1 - full);
        m_stride = strideUse > consecutiveUse ? m_periodStride : 1;
    }
    if (++m_stamp == 0) {
        // The stamps wrapped: no row may look computed for this formula.
        std::fill(m_stamps.begin(), m_stamps.end(), 0);
        m_stamp = 1;
    }
}

unsigned BlockReplay::codeDigits(int row) {
    const auto index = static_cast<std::size_t>(row);
    if (m_stamps[index] != m_stamp)
        computeBlock(row);
    return m_codes[index];
}

std::optional<std::string> BlockReplay::unorderedCodes(int row) {
    if (!m_formula.numericValues() || !m_draws.fiveDigits(static_cast<std::size_t>(row - 1)))
        return std::nullopt;
    return digitsOfBits(codeDigits(row));
}

BlockReplay::Usage BlockReplay::usage() const {
    // A replay takes codes once before its first period and once after each period it ends, so
    // the rows read need no count of their own on the replay's path.
    const std::uint64_t periods = m_periodsEnded + static_cast<std::uint64_t>(m_replayPeriods);
    return {m_blocks, m_rowsWorkedOut, m_replays + periods};
}

void BlockReplay::periodEnded(int draws) {
    ++m_replayPeriods;
    m_replayPeriodDraws += draws;
    m_replayFullPeriods += draws == m_periodStride ? 1 : 0;
}

void BlockReplay::computeBlock(int row) {
    constexpr int kLanes = BlockFormula::kBlockDraws;
    int rowsOfBlock[kLanes];
    int lanes = 0;
    for (int r = row; r >= 1 && lanes < kLanes; r -= m_stride)
        rowsOfBlock[lanes++] = r;
    int draws[kLanes];
    for (int lane = 0; lane < lanes; ++lane)
        draws[lane] = rowsOfBlock[lane] - 1;
    ++m_blocks;
    m_rowsWorkedOut += static_cast<std::uint64_t>(lanes);
    unsigned masks[kLanes];
    m_formula.codeDigits(m_draws, std::span<const int>(draws, static_cast<std::size_t>(lanes)), m_codeCount,
                         masks);
    for (int lane = 0; lane < lanes; ++lane) {
        const auto index = static_cast<std::size_t>(rowsOfBlock[lane]);
        m_codes[index] = masks[lane];
        m_stamps[index] = m_stamp;
    }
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
