#pragma once
// The common shape of a compiled formula, run on plain doubles: every step is arithmetic or a
// numeric comparison, every literal that holds letters is a whole number of the draw's digits, and
// the last step gives the result. No step then looks at a text, so a value is its number alone:
// an intermediate "" or "inf" reads as 0, and only the result needs to know which text it is.

#include "formula/formula_rounding.h"
#include "formula/operator_rules.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ql {

class FormulaProgram;

// What the result's text is: the number's %.13g text, or one of the texts a number cannot give.
enum class NumericResultKind : std::uint8_t {
    Number,
    Empty,            // "": a division by about zero
    Infinity,         // "inf"
    NegativeInfinity, // "-inf"
    NotANumber,       // "nan"
};

struct NumericResult {
    double number; // rounded as its text reads back; 0 unless the kind is Number
    NumericResultKind kind;
};

// The kind of an arithmetic result that is infinite or not a number.
inline NumericResultKind nonFiniteKind(double raw) {
    if (std::isnan(raw))
        return NumericResultKind::NotANumber;
    return raw > 0 ? NumericResultKind::Infinity : NumericResultKind::NegativeInfinity;
}

// The text of a result whose kind is not Number.
inline std::string_view textOf(NumericResultKind kind) {
    switch (kind) {
    case NumericResultKind::Infinity:
        return "inf";
    case NumericResultKind::NegativeInfinity:
        return "-inf";
    case NumericResultKind::NotANumber:
        return "nan";
    default:
        return {};
    }
}

class NumericProgram {
  public:
    // The numeric form of a compiled formula; nullopt when it has another shape.
    static std::optional<NumericProgram> from(const FormulaProgram& program);

    // The result for a draw whose five digits are given.
    NumericResult run(const double (&digits)[5]) const;
    // formulaValueDigits of the result's text for that draw, kept in `buffer`: the result's
    // digits come straight from its rounding, without the value in between.
    std::string_view resultDigits(const double (&digits)[5], ValueDigitsBuffer& buffer) const;

  private:
    // Values live on the stack: longer formulas keep the general program.
    static constexpr std::size_t kMaxSlots = 128;

    struct DrawLiteral {
        double constant;
        std::array<double, 5> weights;
        std::uint8_t slot;
    };
    // What a step computes: its operator, or for an exact form the operator plus kExact. The
    // exact forms are +, -, * and the minus on whole numbers whose result stays below 10^13 for
    // every draw: those results need no rounding. One switch tells every kind apart.
    enum class StepKind : std::uint8_t {};
    static constexpr std::uint8_t kExact = 0x80;
    static constexpr StepKind kindOf(OperatorCode op, bool exact = false) {
        return static_cast<StepKind>(static_cast<std::uint8_t>(op) | (exact ? kExact : 0));
    }
    struct Step {
        StepKind kind;
        std::uint8_t first;
        std::uint8_t second;
        std::uint8_t target;
    };
    static double stepResult(StepKind kind, double a, double b, bool& empty);
    // The last step's result for a draw, before any rounding: a whole number that is its own text
    // (from an exact step or a comparison), "" (a division by about zero), or the arithmetic
    // result still to be rounded, which may be infinite or not a number.
    struct LastResult {
        enum class Kind : std::uint8_t { Whole, Empty, Unrounded } kind;
        double number;
    };
    LastResult lastResult(const double (&digits)[5]) const;
    // The operator of a kind whose result is rounded; nullopt for exact steps and comparisons.
    static std::optional<OperatorCode> roundedOperator(StepKind kind);

    struct FixedValue {
        double number;
        std::uint8_t slot;
    };

    std::vector<FixedValue> m_fixed; // the constants and the literals without letters
    std::vector<DrawLiteral> m_drawLiterals;
    std::vector<Step> m_steps; // the last one gives the result
};

} // namespace ql
