#pragma once
// The families of plan types and the positions of a draw each type covers: the one table that
// the plan run, the kill and poison rules, the formula search and the bet reduction all read.

#include "formula/prepared_formula.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace ql {

// How a plan type predicts and tests. Positions are 1 (万位) to 5 (个位), the characters of a result.
enum class PlanFamily {
    Digits,      // 定胆: every covered digit must occur in the codes
    DragonTiger, // 龙虎: the class of a position pair, "龙", "虎" or "和"
    OddEven,     // 单双 of one position
    BigSmall,    // 大小 of one position
    Kill,        // 杀胆: no covered digit may occur in the codes
    Poison,      // 毒胆: at least one covered digit must occur in the codes
};

// "毒" anywhere → Poison, else "杀" → Kill, else "龙虎", "单双", "大小" → their family, else Digits.
PlanFamily planFamily(std::string_view planType);

// The covered positions of a plan type, 个位 side first as the tables list them. Types missing
// from the table: Poison covers all five; every other family covers 个位 alone.
std::span<const int> coveredPositions(std::string_view planType);

// Bets of the bet reduction have this many positions: the covered count of a two- to five-position
// 定胆 type, 1 for every other type.
int starCount(std::string_view planType);

struct PositionPair {
    int first;
    int second;
};

// The pair a 龙虎 position text picks ("龙虎万千" → 1, 2); any other text gives 4, 5.
PositionPair dragonTigerPair(std::string_view pairText);

// "龙" when the digit at the pair's first position is greater, "和" when equal, "虎" when smaller.
// A character other than a digit, or a missing one, counts as 0.
std::string_view dragonTigerClass(std::string_view digits, PositionPair pair);

// The code rule and the hit test of one plan type (and, for 龙虎, one pair). Holds no state
// between calls; safe to use from the search worker and the user-interface thread at once.
class FamilyRule {
  public:
    FamilyRule(std::string_view planType, std::string_view pairText);

    PlanFamily family() const { return m_family; }

    // The codes of the plan computed from `result` (the draw before the plan's first draw).
    std::string codes(const PreparedFormula& formula, std::string_view result, int codeCount) const;
    // The same from the formula's digits for the result: digits(count, keepOrder) is
    // formulaDigits of the formula, the result, count and keepOrder.
    using ResultDigits = std::function<std::string(int count, bool keepOrder)>;
    std::string codes(const ResultDigits& digits, int codeCount) const;
    // Whether the codes are the formula's digits in ascending order (定胆, 杀胆, 毒胆): a hit test
    // then needs only which digits they hold, and codeDigits gives that without the text.
    bool codesAreDigits() const {
        return m_family == PlanFamily::Digits || m_family == PlanFamily::Kill ||
               m_family == PlanFamily::Poison;
    }

    // Whether the draw `result` settles a plan with these codes as a hit.
    bool hits(std::string_view result, std::string_view codes) const;

    // The digits of a code text as bits, for testing one text against many draws.
    struct CodeDigits {
        unsigned mask = 0;      // bit d for each digit d in the codes
        bool onlyDigits = true; // the codes hold nothing but digits, so the bits tell all
    };
    static CodeDigits codeDigits(std::string_view codes);
    // codeDigits(codes(formula, result, codeCount)) for a rule whose codes are digits.
    static CodeDigits codeDigits(const PreparedFormula& formula, std::string_view result, int codeCount) {
        return {formula.codeDigits(result, codeCount), true};
    }
    // hits(result, codes) with codeDigits(codes) worked out once.
    bool hits(std::string_view result, std::string_view codes, const CodeDigits& digits) const;

    // A draw's side of the hit test against digit codes, worked out once for testing many codes:
    // test.hits(digits.mask) == hits(result, codes, digits) for codes of digits only.
    class DigitHitTest {
      public:
        bool hits(unsigned codeMask) const {
            switch (m_kind) {
            case Kind::AllIn:
                return (m_mask & ~codeMask) == 0;
            case Kind::NoneIn:
                return (m_mask & codeMask) == 0;
            case Kind::AnyIn:
                return (m_mask & codeMask) != 0;
            }
            return false;
        }

      private:
        friend class FamilyRule;
        enum class Kind : std::uint8_t { AllIn, NoneIn, AnyIn };
        unsigned m_mask = 0; // bit d for each digit d the test looks at; bit 10 for anything else
        Kind m_kind = Kind::AnyIn;
    };
    // For a rule whose codes are digits (codesAreDigits()).
    DigitHitTest digitHitTest(std::string_view result) const;

    // The 龙虎 class of the draw for this rule's pair; empty for every other family.
    std::string drawClass(std::string_view result) const;

  private:
    // The five values the hit test looks at: covered digits, placeholders elsewhere.
    std::array<char, 5> coveredValues(std::string_view result) const;
    // The outcome word of the draw at the rule's one position (单双, 大小) or pair (龙虎).
    std::string_view outcome(std::string_view result) const;

    PlanFamily m_family;
    std::span<const int> m_positions;
    PositionPair m_pair;
};

} // namespace ql
