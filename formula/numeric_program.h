#pragma once
// The common shape of a compiled formula, run on plain doubles: every step is arithmetic or a
// numeric comparison, every literal that holds letters is a whole number of the draw's digits, and
// the last step gives the result. No step then looks at a text, so a value is its number alone:
// an intermediate "" or "inf" reads as 0, and only the result needs to know which text it is.

#include "formula/operator_rules.h"

#include <array>
#include <cstdint>
#include <optional>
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

class NumericProgram {
  public:
    // The numeric form of a compiled formula; nullopt when it has another shape.
    static std::optional<NumericProgram> from(const FormulaProgram& program);

    // The result for a draw whose five digits are given.
    NumericResult run(const double (&digits)[5]) const;

  private:
    // Values live on the stack: longer formulas keep the general program.
    static constexpr std::size_t kMaxSlots = 128;

    struct DrawLiteral {
        double constant;
        std::array<double, 5> weights;
        std::uint8_t slot;
    };
    // What a step computes. The exact forms are +, -, * and the minus on whole numbers whose
    // result stays below 10^13 for every draw: those results need no rounding.
    enum class StepKind : std::uint8_t {
        Multiply,
        Divide,
        WholeDivide,
        Remainder,
        Add,
        Subtract,
        Negate,
        Less,
        Greater,
        AtLeast,
        AtMost,
        ExactMultiply,
        ExactAdd,
        ExactSubtract,
        ExactNegate,
    };
    struct Step {
        StepKind kind;
        std::uint8_t first;
        std::uint8_t second;
        std::uint8_t target;
    };
    static double stepResult(StepKind kind, double a, double b, bool& empty);
    // The kind that skips the rounding, for a step whose result needs none.
    static StepKind exactForm(StepKind kind);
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
