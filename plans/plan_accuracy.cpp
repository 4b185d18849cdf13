/*
 * Computes the accuracy percent and its list text.
 */
#include "plans/plan_accuracy.h"

#include "base/number_text.h"

namespace ql {

float accuracyPercent(int hits, int misses) {
    // The sum is a long long so it cannot overflow. For example, 12 hits and 1 miss give 92.3077,
    // which rounds to 92.31.
    const long long settled = static_cast<long long>(hits) + misses;
    if (settled == 0)
        return 0.0f;
    return static_cast<float>(
        roundHalfAway(static_cast<double>(hits) / static_cast<double>(settled) * 100.0, 2));
}

std::string accuracyText(float accuracy) {
    return writeSingle(accuracy);
}

} // namespace ql
