#pragma once
// The common shape of a traced formula, run on plain doubles: every step is arithmetic or a
// numeric comparison, every literal that holds letters is a whole number of the draw's digits, and
// the last step gives the result. No step then looks at a text, so a value is its number alone:
// an intermediate "" or "inf" reads as 0, and only the result needs to know which text it is.
// block_program.h runs the same program over many draws at once.

#include "formula/formula_rounding.h"
#include "formula/numeric_result.h"
#include "formula/operator_rules.h"
#include "formula/traced_program.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ql {

class NumericProgram {
  public:
    // Values live on the stack: longer formulas keep the general program.
    static constexpr std::size_t kMaxSlots = 128;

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
    // A literal holding letters: constant + weights[i] × digit i, a whole number below 10^15.
    struct DrawLiteral {
        double constant;
        std::array<double, 5> weights;
        std::uint8_t slot;
    };
    // A constant or a literal without letters.
    struct FixedValue {
        double number;
        std::uint8_t slot;
    };

    // The numeric form of a traced formula; nullopt when it has another shape.
    static std::optional<NumericProgram> from(const TracedProgram& program);
    // The same into this program, reusing its storage; false when the formula has another shape.
    bool assign(const TracedProgram& program);
    // The same for a formula of the search's shape straight from its runs, without its trace.
    bool assign(const SearchShape& shape);

    // The result for a draw whose five digits are given.
    NumericResult run(const double (&digits)[5]) const;
    // formulaValueDigits of the result's text for that draw, kept in `buffer`: the result's
    // digits come straight from its rounding, without the value in between.
    std::string_view resultDigits(const double (&digits)[5], ValueDigitsBuffer& buffer) const;

    std::span<const FixedValue> fixedValues() const { return m_fixed; }
    std::span<const DrawLiteral> drawLiterals() const { return m_drawLiterals; }
    // Each step's operands are written before it; the last step gives the result.
    std::span<const Step> steps() const { return m_steps; }
    // The operator of a kind whose result is rounded; nullopt for exact steps and comparisons.
    static std::optional<OperatorCode> roundedOperator(StepKind kind);

  private:
    // assign with the literals' draw dependence, numbers and weights from literal(i) for the
    // trace's literal i; with allWithTheDraw those without letters go with the draw's literals too.
    template <bool allWithTheDraw, typename Literal>
    bool assignSteps(const TracedProgram& program, Literal literal);
    static double stepResult(StepKind kind, double a, double b, bool& empty);
    // The last step's result for a draw, before any rounding: a whole number that is its own text
    // (from an exact step or a comparison), "" (a division by about zero), or the arithmetic
    // result still to be rounded, which may be infinite or not a number.
    struct LastResult {
        enum class Kind : std::uint8_t { Whole, Empty, Unrounded } kind;
        double number;
    };
    LastResult lastResult(const double (&digits)[5]) const;

    std::vector<FixedValue> m_fixed; // the constants and the literals without letters
    std::vector<DrawLiteral> m_drawLiterals;
    std::vector<Step> m_steps; // the last one gives the result
};

} // namespace ql
