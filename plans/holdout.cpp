/*
 * Sizes and runs the hold-out. holdoutDraws chooses how many draws before the search window to
 * replay, and holdoutAccuracy replays them by cutting the window off the rows and calling
 * verifyFormula.
 */
#include "plans/holdout.h"

#include "plans/formula_verify.h"
#include "plans/plan_accuracy.h"

#include <algorithm>
#include <climits>

namespace ql {

int holdoutDraws(std::size_t rowCount, int startItem) {
    const long long window = static_cast<long long>(startItem) - 3;
    if (window < 1)
        return 0;
    // The rows below the window, less the one that gives the hold-out's first codes.
    const long long before =
        static_cast<long long>(std::min<std::size_t>(rowCount, LLONG_MAX / 2)) - window - 1;
    return static_cast<int>(std::clamp(std::min(window, before), 0LL, static_cast<long long>(INT_MAX)));
}

std::optional<float> holdoutAccuracy(std::span<const GridRow> rows, int startItem, int draws,
                                     const FamilyRule& rule, const PreparedFormula& formula, int codeCount,
                                     double periodLength) {
    const long long window = static_cast<long long>(startItem) - 3;
    // The rows past the window must hold the draws plus one row below them for the first codes.
    if (window < 1 || draws < 1 ||
        static_cast<long long>(rows.size()) - window < static_cast<long long>(draws) + 1)
        return std::nullopt;
    // Start item draws + 3 makes the replay window exactly `draws` rows: draws 20 gives start item
    // 23.
    const Verification verification = verifyFormula(rows.subspan(static_cast<std::size_t>(window)), draws + 3,
                                                    rule, formula, codeCount, periodLength);
    if (!hasAccuracy(verification.counters))
        return std::nullopt;
    return accuracyPercent(verification.counters.hits, verification.counters.misses);
}

} // namespace ql
