/*
 * Checks drawChance, chanceRate and chanceRateText against an independent count. ruleOf maps each
 * plan type name to a hit rule and digit positions. enumeratedChance applies that rule to all
 * 100000 five-digit draws with the codes 0..n−1 picked. The library's per-draw chance must equal
 * that share exactly, and its rate over several periods must equal 100·(1−(1−p)^periods).
 * Hand-worked figures, inputs with no figure, and the text format follow.
 */
#include "plans/chance_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace ql {
namespace {

// The figures worked out a second way: every one of the 10^5 draws tried against hit rules written
// out here from the type names, without the plan family code.
enum class Rule { AllIn, NoneIn, AnyIn, OddEven, BigSmall, DragonTiger };

struct TypeRule {
    Rule rule;
    // Positions count from the left: 1 is the first digit of the draw and 5 the last.
    std::vector<int> positions; // 1 (万位) to 5 (个位); the pair for 龙虎
};

// 龙虎 names are read as a pair of position characters. Other names are a position prefix plus a
// suffix naming the rule. An unknown name records a failure and returns AllIn with no positions.
TypeRule ruleOf(const std::string& type) {
    // Longer names first, so that 百十位 is not read as 十位.
    static const std::vector<std::pair<std::string, std::vector<int>>> kPrefixes{
        {"百十位", {3, 4}},     {"千百位", {2, 3}},     {"个位", {5}},
        {"十位", {4}},          {"百位", {3}},          {"千位", {2}},
        {"万位", {1}},          {"后二", {4, 5}},       {"前二", {1, 2}},
        {"后三", {3, 4, 5}},    {"中三", {2, 3, 4}},    {"前三", {1, 2, 3}},
        {"后四", {2, 3, 4, 5}}, {"前四", {1, 2, 3, 4}}, {"五星", {1, 2, 3, 4, 5}}};
    if (type.rfind("龙虎", 0) == 0) {
        // Each of these characters takes three bytes in UTF-8, so byte offset / 3 + 1 gives the
        // position. For 龙虎万千, 万 is at 0 and 千 at 3, giving positions 1 and 2.
        static const std::string kDigits = "万千百十个";
        const std::string pair = type.substr(std::string("龙虎").size());
        const int first = static_cast<int>(kDigits.find(pair.substr(0, 3))) / 3 + 1;
        const int second = static_cast<int>(kDigits.find(pair.substr(3, 3))) / 3 + 1;
        return {Rule::DragonTiger, {first, second}};
    }
    // The first prefix followed by a known suffix wins, which is why the two-position names come
    // first.
    for (const auto& [prefix, positions] : kPrefixes) {
        if (type.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = type.substr(prefix.size());
        if (rest == "计划")
            return {Rule::AllIn, positions};
        if (rest == "杀胆")
            return {Rule::NoneIn, positions};
        if (rest == "毒胆")
            return {Rule::AnyIn, positions};
        if (rest == "单双")
            return {Rule::OddEven, positions};
        if (rest == "大小")
            return {Rule::BigSmall, positions};
    }
    ADD_FAILURE() << "no rule for " << type;
    return {Rule::AllIn, {}};
}

// The best blind pick's share of hits per draw, counted over all 100000 draws.
double enumeratedChance(const TypeRule& rule, int codeCount) {
    // A bit mask of the picked digits. A codeCount of 3 gives 0b111, meaning 0, 1 and 2.
    const unsigned codes = (1u << codeCount) - 1; // the digits 0 .. codeCount − 1
    // Index 0 counts even, small or dragon. Index 1 counts odd, big or tiger. Index 2 counts ties.
    std::array<long long, 3> outcomes{};          // per outcome word
    long long hits = 0;
    for (int draw = 0; draw < 100000; ++draw) {
        std::array<int, 6> digit{};
        // Fills positions from the last, so draw 12345 gives digit[1] = 1 through digit[5] = 5.
        // Index 0 stays unused.
        for (int position = 5, rest = draw; position >= 1; --position, rest /= 10)
            digit[static_cast<std::size_t>(position)] = rest % 10;
        const auto at = [&](std::size_t i) { return digit[static_cast<std::size_t>(rule.positions[i])]; };
        switch (rule.rule) {
        case Rule::AllIn:
        case Rule::NoneIn:
        case Rule::AnyIn: {
            int in = 0;
            for (std::size_t i = 0; i < rule.positions.size(); ++i)
                in += (codes >> at(i) & 1u) != 0 ? 1 : 0;
            const int all = static_cast<int>(rule.positions.size());
            // AllIn needs every position's digit picked, NoneIn needs none picked, and AnyIn needs
            // at least one.
            hits += (rule.rule == Rule::AllIn && in == all) || (rule.rule == Rule::NoneIn && in == 0) ||
                    (rule.rule == Rule::AnyIn && in > 0);
            break;
        }
        case Rule::OddEven:
            ++outcomes[static_cast<std::size_t>(at(0) % 2)];
            break;
        case Rule::BigSmall:
            ++outcomes[at(0) >= 5 ? 1u : 0u];
            break;
        case Rule::DragonTiger:
            // Dragon when the first digit is higher, tiger when it is lower, tie when they are
            // equal.
            ++outcomes[at(0) > at(1) ? 0u : at(0) < at(1) ? 1u : 2u];
            break;
        }
    }
    // For outcome types the best blind pick is the most frequent outcome, so codes play no part.
    // For dragon/tiger the counts are 45000, 45000 and 10000 ties, giving 0.45.
    if (rule.rule == Rule::OddEven || rule.rule == Rule::BigSmall || rule.rule == Rule::DragonTiger)
        hits = std::max({outcomes[0], outcomes[1], outcomes[2]});
    return static_cast<double>(hits) / 100000.0;
}

const std::vector<std::string> kAllTypes{
    "个位计划", "十位计划",   "百位计划",   "千位计划", "万位计划", "后二计划", "百十位计划", "千百位计划",
    "前二计划", "后三计划",   "中三计划",   "前三计划", "后四计划", "前四计划", "五星计划",   "五星毒胆",
    "后四毒胆", "后三毒胆",   "后二毒胆",   "个位杀胆", "十位杀胆", "百位杀胆", "千位杀胆",   "万位杀胆",
    "后二杀胆", "百十位杀胆", "千百位杀胆", "前二杀胆", "后三杀胆", "中三杀胆", "前三杀胆",   "后四杀胆",
    "前四杀胆", "五星杀胆",   "龙虎万千",   "龙虎万百", "龙虎万十", "龙虎万个", "龙虎千百",   "龙虎千十",
    "龙虎千个", "龙虎百十",   "龙虎百个",   "个位单双", "十位单双", "百位单双", "千位单双",   "万位单双",
    "个位大小", "十位大小",   "百位大小",   "千位大小", "万位大小"};

TEST(ChanceRate, EveryTypeAgreesWithACountOfAllDraws) {
    for (const std::string& type : kAllTypes) {
        const TypeRule rule = ruleOf(type);
        // Every type is tried with 1 to 9 codes and 1 to 6 periods.
        for (int codes = 1; codes <= 9; ++codes) {
            const double p = enumeratedChance(rule, codes);
            const std::optional<double> chance = drawChance(type, codes);
            ASSERT_TRUE(chance) << type;
            // The comparison is exact, so the library must produce the same quotient as this
            // count.
            EXPECT_EQ(*chance, p) << type << " codes " << codes;
            for (int periods = 1; periods <= 6; ++periods) {
                // The chance of at least one hit in that many draws.
                const double expected = 100.0 * (1.0 - std::pow(1.0 - p, periods));
                const std::optional<double> rate = chanceRate(type, periods, codes);
                ASSERT_TRUE(rate) << type;
                EXPECT_EQ(*rate, expected) << type << " codes " << codes << " periods " << periods;
                // The formatted texts must match too.
                EXPECT_EQ(chanceRateText(*rate), chanceRateText(expected));
            }
        }
    }
}

// Figures worked out by hand.
TEST(ChanceRate, KnownFigures) {
    struct Case {
        const char* type;
        int periods;
        int codes;
        const char* text;
    };
    const Case cases[] = {
        {"个位计划", 4, 5, "93.75"},   // 1 − (1/2)^4
        {"个位计划", 1, 5, "50"},      //
        {"个位计划", 2, 5, "75"},      //
        {"后三计划", 1, 5, "12.5"},    // (1/2)^3
        {"五星计划", 1, 5, "3.125"},   // (1/2)^5
        {"后二计划", 1, 7, "49"},      // 0.7^2
        {"个位杀胆", 1, 3, "70"},      //
        {"后二毒胆", 1, 5, "75"},      // 1 − (1/2)^2
        {"龙虎万千", 1, 5, "45"},      // 龙 or 虎, blind
        {"龙虎百个", 2, 1, "69.75"},   // 1 − 0.55^2
        {"十位单双", 1, 3, "50"},      //
        {"万位大小", 3, 9, "87.5"},    //
        {"五星计划", 1, 1, "0.001"},   // only 00000
        {"个位计划", 3, 3, "65.7"},    // 1 − 0.7^3
        {"前三计划", 4, 5, "41.3818"}, // 1 − (7/8)^4 = 41.381836
    };
    // The text is compared rather than the double, so each expected value needs only six
    // significant digits.
    for (const Case& c : cases) {
        const std::optional<double> rate = chanceRate(c.type, c.periods, c.codes);
        ASSERT_TRUE(rate) << c.type;
        EXPECT_EQ(chanceRateText(*rate), c.text) << c.type << " " << c.periods << " " << c.codes;
    }
}

TEST(ChanceRate, CountsAndLengthsWithoutAFigure) {
    // An unknown or empty type has no figure.
    EXPECT_FALSE(drawChance("七星计划", 5));
    EXPECT_FALSE(drawChance("", 5));
    // Periods must be a positive whole number: zero, 2.5 and −1 give no rate.
    EXPECT_FALSE(chanceRate("个位计划", 0, 5));
    EXPECT_FALSE(chanceRate("个位计划", 2.5, 5));
    EXPECT_FALSE(chanceRate("个位计划", -1, 5));
    // Ten digits or more cover every draw; no digits cover none.
    EXPECT_EQ(drawChance("五星计划", 10), 1.0);
    EXPECT_EQ(drawChance("五星计划", 40), 1.0);
    EXPECT_EQ(drawChance("个位计划", 0), 0.0);
    // With no codes picked, a 杀胆 type avoids them on every draw.
    EXPECT_EQ(drawChance("个位杀胆", 0), 1.0);
    // The count does not matter to an outcome type.
    EXPECT_EQ(drawChance("龙虎万千", 1), drawChance("龙虎万千", 9));
}

TEST(ChanceRate, TextHasAtMostSixSignificantDigits) {
    // The cases show the format: at most six significant digits, rounding (99.999996 becomes 100,
    // 0.0012345678 becomes 0.00123457), and no trailing zeros or trailing point.
    const std::pair<double, const char*> cases[] = {{93.75, "93.75"},
                                                    {100, "100"},
                                                    {0, "0"},
                                                    {50, "50"},
                                                    {41.381836, "41.3818"},
                                                    {99.999996, "100"},
                                                    {0.0012345678, "0.00123457"},
                                                    {12.5, "12.5"},
                                                    {1.0 / 3 * 100, "33.3333"}};
    for (const auto& [percent, text] : cases)
        EXPECT_EQ(chanceRateText(percent), text) << percent;
}

} // namespace
} // namespace ql
