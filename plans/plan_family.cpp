/*
 * Maps a plan type name to its family and covered draw positions, and implements each family's
 * rule. The rule turns a formula's digits into codes and judges a draw result against them.
 * FamilyRule holds the family, the positions from kCoverage and the 龙虎 pair. Its codes() makes a
 * period's codes, hits() or a DigitHitTest worked out once per draw decides a hit, and outcome and
 * drawClass give a draw's class. Positions are 1-based over the result text, with 1 as 万 and 5 as
 * 个.
 */
#include "plans/plan_family.h"

#include "base/ascii_digit.h"
#include "plans/plan_kind.h"

#include <array>

namespace ql {

namespace {

using namespace std::string_view_literals;

// Position lists run from the low digits up, so 后二 is {5, 4}. Single-position families read their
// position through front().
constexpr int kUnits[] = {5};
constexpr int kTens[] = {4};
constexpr int kHundreds[] = {3};
constexpr int kThousands[] = {2};
constexpr int kTenThousands[] = {1};
constexpr int kLastTwo[] = {5, 4};
constexpr int kHundredsTens[] = {4, 3};
constexpr int kThousandsHundreds[] = {3, 2};
constexpr int kFirstTwo[] = {2, 1};
constexpr int kLastThree[] = {5, 4, 3};
constexpr int kMiddleThree[] = {4, 3, 2};
constexpr int kFirstThree[] = {3, 2, 1};
constexpr int kLastFour[] = {5, 4, 3, 2};
constexpr int kFirstFour[] = {4, 3, 2, 1};
constexpr int kAllFive[] = {5, 4, 3, 2, 1};

struct Coverage {
    std::string_view planType;
    std::span<const int> positions;
};

// Every plan type of the kind table with the positions it covers.
constexpr std::array kCoverage{
    // 定胆
    Coverage{"个位计划"sv, kUnits},
    Coverage{"十位计划"sv, kTens},
    Coverage{"百位计划"sv, kHundreds},
    Coverage{"千位计划"sv, kThousands},
    Coverage{"万位计划"sv, kTenThousands},
    Coverage{"后二计划"sv, kLastTwo},
    Coverage{"百十位计划"sv, kHundredsTens},
    Coverage{"千百位计划"sv, kThousandsHundreds},
    Coverage{"前二计划"sv, kFirstTwo},
    Coverage{"后三计划"sv, kLastThree},
    Coverage{"中三计划"sv, kMiddleThree},
    Coverage{"前三计划"sv, kFirstThree},
    Coverage{"后四计划"sv, kLastFour},
    Coverage{"前四计划"sv, kFirstFour},
    Coverage{"五星计划"sv, kAllFive},
    // 杀胆
    Coverage{"个位杀胆"sv, kUnits},
    Coverage{"十位杀胆"sv, kTens},
    Coverage{"百位杀胆"sv, kHundreds},
    Coverage{"千位杀胆"sv, kThousands},
    Coverage{"万位杀胆"sv, kTenThousands},
    Coverage{"后二杀胆"sv, kLastTwo},
    Coverage{"百十位杀胆"sv, kHundredsTens},
    Coverage{"千百位杀胆"sv, kThousandsHundreds},
    Coverage{"前二杀胆"sv, kFirstTwo},
    Coverage{"后三杀胆"sv, kLastThree},
    Coverage{"中三杀胆"sv, kMiddleThree},
    Coverage{"前三杀胆"sv, kFirstThree},
    Coverage{"后四杀胆"sv, kLastFour},
    Coverage{"前四杀胆"sv, kFirstFour},
    Coverage{"五星杀胆"sv, kAllFive},
    // 毒胆
    Coverage{"五星毒胆"sv, kAllFive},
    Coverage{"后四毒胆"sv, kLastFour},
    Coverage{"后三毒胆"sv, kLastThree},
    Coverage{"后二毒胆"sv, kLastTwo},
    // 单双 and 大小, one position each
    Coverage{"个位单双"sv, kUnits},
    Coverage{"十位单双"sv, kTens},
    Coverage{"百位单双"sv, kHundreds},
    Coverage{"千位单双"sv, kThousands},
    Coverage{"万位单双"sv, kTenThousands},
    Coverage{"个位大小"sv, kUnits},
    Coverage{"十位大小"sv, kTens},
    Coverage{"百位大小"sv, kHundreds},
    Coverage{"千位大小"sv, kThousands},
    Coverage{"万位大小"sv, kTenThousands},
};

struct PairEntry {
    std::string_view pairText;
    PositionPair pair;
};

constexpr std::array kPairs{
    PairEntry{"龙虎万千"sv, {1, 2}}, PairEntry{"龙虎万百"sv, {1, 3}}, PairEntry{"龙虎万十"sv, {1, 4}},
    PairEntry{"龙虎万个"sv, {1, 5}}, PairEntry{"龙虎千百"sv, {2, 3}}, PairEntry{"龙虎千十"sv, {2, 4}},
    PairEntry{"龙虎千个"sv, {2, 5}}, PairEntry{"龙虎百十"sv, {3, 4}}, PairEntry{"龙虎百个"sv, {3, 5}},
};

// A pair text not in kPairs falls back to positions 4 and 5.
constexpr PositionPair kOtherPair{4, 5};

// Uncovered positions of a kill plan hold a character no code text contains: kill codes come
// from formulaDigits in ascending order, which turns every character into a digit.
constexpr char kKillPlaceholder = '*';

// The character at a 1-based position; '\0' (which occurs in no codes) past the end.
char charAt(std::string_view text, int position) {
    // Position 0 wraps to a huge index and so gives '\0', like any position past the end.
    const auto index = static_cast<std::size_t>(position - 1);
    return index < text.size() ? text[index] : '\0';
}

bool occurs(char c, std::string_view codes) {
    // '\0' never counts as present, so a result too short for a position never matches through it.
    return c != '\0' && codes.find(c) != std::string_view::npos;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

PlanFamily planFamily(std::string_view planType) {
    // Kill and Poison come from the procedure table first. Other types are tested by substring in
    // the order 龙虎, 单双, 大小, and anything else is Digits; "个位单双" gives OddEven.
    switch (planProcedure(planType)) {
    case PlanProcedure::Poison:
        return PlanFamily::Poison;
    case PlanProcedure::Kill:
        return PlanFamily::Kill;
    case PlanProcedure::Shared:
        break;
    }
    if (contains(planType, "龙虎"))
        return PlanFamily::DragonTiger;
    if (contains(planType, "单双"))
        return PlanFamily::OddEven;
    if (contains(planType, "大小"))
        return PlanFamily::BigSmall;
    return PlanFamily::Digits;
}

std::span<const int> coveredPositions(std::string_view planType) {
    for (const Coverage& entry : kCoverage)
        if (entry.planType == planType)
            return entry.positions;
    // An unknown type covers all five positions for Poison and only the units otherwise.
    if (planFamily(planType) == PlanFamily::Poison)
        return kAllFive;
    return kUnits;
}

int starCount(std::string_view planType) {
    // Every family except Digits counts one star. An unknown digit type also counts one.
    if (planFamily(planType) != PlanFamily::Digits)
        return 1;
    for (const Coverage& entry : kCoverage)
        if (entry.planType == planType)
            return static_cast<int>(entry.positions.size());
    return 1;
}

PositionPair dragonTigerPair(std::string_view pairText) {
    for (const PairEntry& entry : kPairs)
        if (entry.pairText == pairText)
            return entry.pair;
    return kOtherPair;
}

std::string_view dragonTigerClass(std::string_view digits, PositionPair pair) {
    const int a = digitValueOrZero(charAt(digits, pair.first));
    const int b = digitValueOrZero(charAt(digits, pair.second));
    // Compares the pair's two digits: with pair {1, 2} and digits "31…", 3 > 1 gives 龙.
    if (a > b)
        return "龙";
    if (a == b)
        return "和";
    return "虎";
}

FamilyRule::FamilyRule(std::string_view planType, std::string_view pairText)
    : m_family(planFamily(planType)), m_positions(coveredPositions(planType)),
      m_pair(dragonTigerPair(pairText)) {}

std::string FamilyRule::codes(const PreparedFormula& formula, std::string_view result, int codeCount) const {
    // Adapts PreparedFormula::digits to the ResultDigits callback, so both overloads share one
    // rule.
    return codes([&](int count, bool keepOrder) { return formula.digits(result, count, keepOrder); },
                 codeCount);
}

std::string FamilyRule::codes(const ResultDigits& resultDigits, int codeCount) const {
    switch (m_family) {
    case PlanFamily::DragonTiger:
        // Takes the first five digits in order and classifies them by the pair; codeCount plays no
        // part.
        return std::string(dragonTigerClass(resultDigits(5, true), m_pair));
    case PlanFamily::OddEven: {
        // The codes read as a whole number: the last digit decides, an empty text is even.
        const std::string digits = resultDigits(codeCount, false);
        // For example, digits "4827" end in 7, which is odd, so the code is 单.
        const bool odd = !digits.empty() && digitValueOrZero(digits.back()) % 2 == 1;
        return odd ? "单" : "双";
    }
    case PlanFamily::BigSmall:
        // The fourth digit in order of appearance, whatever position the type tests.
        return digitValueOrZero(charAt(resultDigits(5, true), 4)) > 4 ? "大" : "小";
    case PlanFamily::Digits:
    case PlanFamily::Kill:
    case PlanFamily::Poison:
        break;
    }
    // Digits, Kill and Poison all use the codeCount digits, unordered.
    return resultDigits(codeCount, false);
}

std::array<char, 5> FamilyRule::coveredValues(std::string_view result) const {
    // For Kill, uncovered positions hold '*', which matches no code. Other families repeat the
    // fifth result character there: 后二毒胆 gives [r5, r5, r5, r4, r5].
    const char placeholder = m_family == PlanFamily::Kill ? kKillPlaceholder : charAt(result, 5);
    std::array<char, 5> values;
    values.fill(placeholder);
    for (const int position : m_positions)
        values[static_cast<std::size_t>(position - 1)] = charAt(result, position);
    return values;
}

std::string_view FamilyRule::outcome(std::string_view result) const {
    if (m_family == PlanFamily::DragonTiger)
        return dragonTigerClass(result, m_pair);
    // Single-position families read the first listed position.
    const char digit = charAt(result, m_positions.front());
    if (m_family == PlanFamily::OddEven)
        return digitValueOrZero(digit) % 2 == 1 ? "单" : "双";
    return digitValueOrZero(digit) > 4 ? "大" : "小";
}

FamilyRule::CodeDigits FamilyRule::codeDigits(std::string_view codes) {
    CodeDigits digits;
    for (const char c : codes) {
        if (!isDigit(c)) {
            digits.onlyDigits = false;
            break;
        }
        // One bit per digit: "138" gives bits 1, 3 and 8, which is 0x10A. The first non-digit
        // stops the loop and clears onlyDigits.
        digits.mask |= 1u << (c - '0');
    }
    return digits;
}

bool FamilyRule::hits(std::string_view result, std::string_view codes) const {
    return hits(result, codes, codeDigits(codes));
}

bool FamilyRule::hits(std::string_view result, std::string_view codes, const CodeDigits& digits) const {
    // Class families hit when the draw's class text appears in the codes: a units digit of 7
    // against codes "单" hits.
    if (m_family == PlanFamily::DragonTiger || m_family == PlanFamily::OddEven ||
        m_family == PlanFamily::BigSmall)
        return contains(codes, outcome(result));
    // Codes made of digits (as every code rule of these families makes them) are looked up by
    // their bits; anything else character by character.
    const auto inCodes = [&](char c) {
        if (digits.onlyDigits)
            return isDigit(c) && (digits.mask >> (c - '0') & 1u) != 0;
        return occurs(c, codes);
    };
    // Every covered position must be in the codes. For 后二 with codes "0123456", a result ending
    // "52" hits and one ending "59" misses.
    if (m_family == PlanFamily::Digits) {
        for (const int position : m_positions)
            if (!inCodes(charAt(result, position)))
                return false;
        return true;
    }
    const std::array<char, 5> values = coveredValues(result);
    // Kill hits only when no covered value is among the codes, and the '*' placeholders never
    // match. Poison hits when any value matches.
    if (m_family == PlanFamily::Kill) {
        for (const char value : values)
            if (inCodes(value))
                return false;
        return true;
    }
    for (const char value : values)
        if (inCodes(value))
            return true;
    return false;
}

FamilyRule::DigitHitTest FamilyRule::digitHitTest(std::string_view result) const {
    DigitHitTest test;
    // A character other than a digit is in no digit codes.
    constexpr unsigned kNotADigit = 1u << 10;
    const auto bit = [](char c) { return isDigit(c) ? 1u << (c - '0') : kNotADigit; };
    if (m_family == PlanFamily::Digits) {
        test.m_kind = DigitHitTest::Kind::AllIn;
        for (const int position : m_positions)
            test.m_mask |= bit(charAt(result, position));
        return test;
    }
    test.m_kind = m_family == PlanFamily::Kill ? DigitHitTest::Kind::NoneIn : DigitHitTest::Kind::AnyIn;
    for (const char value : coveredValues(result))
        test.m_mask |= bit(value) & ~kNotADigit;
    return test;
}

std::string FamilyRule::drawClass(std::string_view result) const {
    // Every family other than DragonTiger has no draw class.
    if (m_family != PlanFamily::DragonTiger)
        return {};
    return std::string(dragonTigerClass(result, m_pair));
}

} // namespace ql
