#include "plans/chance_rate.h"

#include "plans/plan_family.h"
#include "plans/plan_kind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace ql {

namespace {

// The positions whose digits the type's hit test reads: the pair of a 龙虎 type, else the covered
// ones (a poison type's uncovered positions repeat its 个位, which it covers).
std::vector<int> testedPositions(std::string_view planType) {
    if (planFamily(planType) == PlanFamily::DragonTiger) {
        const PositionPair pair = dragonTigerPair(planType);
        return {pair.first, pair.second};
    }
    const std::span<const int> covered = coveredPositions(planType);
    return {covered.begin(), covered.end()};
}

// The share of draws that hit `codes`, over every combination of digits at `positions` (the
// other positions hold 0, which the hit test does not read).
double hitShare(const FamilyRule& rule, std::string_view codes, const std::vector<int>& positions) {
    std::string draw = "00000";
    long long cases = 1;
    for (std::size_t i = 0; i < positions.size(); ++i)
        cases *= 10;
    long long hits = 0;
    for (long long n = 0; n < cases; ++n) {
        long long rest = n;
        for (const int position : positions) {
            draw[static_cast<std::size_t>(position - 1)] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        if (rule.hits(draw, codes))
            ++hits;
    }
    return static_cast<double>(hits) / static_cast<double>(cases);
}

double computeDrawChance(std::string_view planType, int codeCount) {
    const FamilyRule rule(planType, planType);
    const std::vector<int> positions = testedPositions(planType);
    switch (rule.family()) {
    case PlanFamily::DragonTiger:
    case PlanFamily::OddEven:
    case PlanFamily::BigSmall: {
        // The codes are one outcome word: the best of them, picked blind.
        static constexpr std::string_view kWords[] = {"龙", "虎", "和", "单", "双", "大", "小"};
        double best = 0;
        for (const std::string_view word : kWords)
            best = std::max(best, hitShare(rule, word, positions));
        return best;
    }
    case PlanFamily::Digits:
    case PlanFamily::Kill:
    case PlanFamily::Poison:
        break;
    }
    // formulaDigits picks at most ten distinct digits and none for a count of 0 or less; which
    // digits they are does not matter, by symmetry.
    const auto count = static_cast<std::size_t>(std::clamp(codeCount, 0, 10));
    return hitShare(rule, std::string_view("0123456789").substr(0, count), positions);
}

} // namespace

std::optional<double> drawChance(std::string_view planType, int codeCount) {
    if (!knownPlanType(planType))
        return std::nullopt;
    // Only the digit families depend on the count; counts beyond ten give what ten give.
    const int key = std::clamp(codeCount, 0, 10);
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, double> cache;
    const std::lock_guard lock(mutex);
    auto entry = std::pair<std::string, int>(planType, key);
    if (const auto found = cache.find(entry); found != cache.end())
        return found->second;
    const double chance = computeDrawChance(planType, key);
    cache.emplace(std::move(entry), chance);
    return chance;
}

std::optional<double> chanceRate(std::string_view planType, double periodLength, int codeCount) {
    // The period rule gives this figure only for whole lengths of at least one draw.
    if (!(periodLength >= 1) || std::floor(periodLength) != periodLength)
        return std::nullopt;
    const std::optional<double> p = drawChance(planType, codeCount);
    if (!p)
        return std::nullopt;
    return 100.0 * (1.0 - std::pow(1.0 - *p, periodLength));
}

std::string chanceRateText(double percent) {
    if (!std::isfinite(percent))
        return {};
    if (percent == 0)
        return "0";
    // Six significant digits in plain decimals, then no trailing zeros.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(percent))));
    const int decimals = std::max(0, 5 - magnitude);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, percent);
    std::string written = text;
    if (written.find('.') != std::string::npos) {
        while (written.back() == '0')
            written.pop_back();
        if (written.back() == '.')
            written.pop_back();
    }
    if (written == "-0")
        return "0";
    return written;
}

} // namespace ql
