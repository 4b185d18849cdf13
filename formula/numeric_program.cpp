#include "formula/numeric_program.h"

#include "formula/formula_program.h"
#include "formula/formula_rounding.h"

#include <algorithm>

namespace ql {

namespace {

// Every whole number of magnitude below this is its own %.13g text read back.
constexpr double kExactWholeBound = 1e13;

// An arithmetic step with its operator known where it is compiled. `empty` is set for a division
// by about zero; an infinite or not-a-number result is left as it is for the caller to classify.
template <OperatorCode op> [[gnu::always_inline]] inline double rawResult(double a, double b, bool& empty) {
    double raw = 0;
    empty = !arithmeticResult(op, a, b, raw);
    return raw;
}

// The largest magnitude a slot can hold for any draw, where it always holds a whole number;
// negative where that is not known.
constexpr double kUnknownBound = -1;

double wholeBound(double number) {
    const double magnitude = std::fabs(number);
    return magnitude < kExactWholeBound && magnitude == std::trunc(magnitude) ? magnitude : kUnknownBound;
}

} // namespace

[[gnu::always_inline]] inline double NumericProgram::stepResult(StepKind kind, double a, double b, bool& empty) {
    empty = false;
    switch (kind) {
    case StepKind::Multiply:
        return roundTripped(a * b);
    case StepKind::Divide:
        return roundTripped(rawResult<OperatorCode::Divide>(a, b, empty));
    case StepKind::WholeDivide:
        return roundTripped(rawResult<OperatorCode::WholeDivide>(a, b, empty));
    case StepKind::Remainder:
        return roundTripped(rawResult<OperatorCode::Remainder>(a, b, empty));
    case StepKind::Add:
        return roundTripped(a + b);
    case StepKind::Subtract:
        return roundTripped(a - b);
    case StepKind::Negate:
        return roundTripped(-a);
    case StepKind::Less:
        return numericComparison(OperatorCode::Less, a, b) ? 1.0 : 0.0;
    case StepKind::Greater:
        return numericComparison(OperatorCode::Greater, a, b) ? 1.0 : 0.0;
    case StepKind::AtLeast:
        return numericComparison(OperatorCode::AtLeast, a, b) ? 1.0 : 0.0;
    case StepKind::AtMost:
        return numericComparison(OperatorCode::AtMost, a, b) ? 1.0 : 0.0;
    case StepKind::ExactMultiply:
        return a * b;
    case StepKind::ExactAdd:
        return a + b;
    case StepKind::ExactSubtract:
        return a - b;
    case StepKind::ExactNegate:
        return -a;
    }
    return 0;
}

NumericProgram::StepKind NumericProgram::exactForm(StepKind kind) {
    switch (kind) {
    case StepKind::Multiply:
        return StepKind::ExactMultiply;
    case StepKind::Add:
        return StepKind::ExactAdd;
    case StepKind::Subtract:
        return StepKind::ExactSubtract;
    case StepKind::Negate:
        return StepKind::ExactNegate;
    default:
        return kind;
    }
}

std::optional<OperatorCode> NumericProgram::roundedOperator(StepKind kind) {
    switch (kind) {
    case StepKind::Multiply:
        return OperatorCode::Multiply;
    case StepKind::Divide:
        return OperatorCode::Divide;
    case StepKind::WholeDivide:
        return OperatorCode::WholeDivide;
    case StepKind::Remainder:
        return OperatorCode::Remainder;
    case StepKind::Add:
        return OperatorCode::Add;
    case StepKind::Subtract:
        return OperatorCode::Subtract;
    case StepKind::Negate:
        return OperatorCode::Negate;
    default:
        return std::nullopt;
    }
}

std::optional<NumericProgram> NumericProgram::from(const FormulaProgram& program) {
    if (!program.m_errorText.empty() || program.m_steps.empty() || program.m_slotCount > kMaxSlots ||
        program.m_steps.back().target != program.m_result)
        return std::nullopt;
    NumericProgram numeric;
    numeric.m_fixed.reserve(program.m_literals.size() + program.m_constants.size());
    numeric.m_drawLiterals.reserve(program.m_literals.size());
    numeric.m_steps.reserve(program.m_steps.size());
    double bounds[kMaxSlots];
    std::fill_n(bounds, program.m_slotCount, kUnknownBound);
    for (const FormulaLiteral& literal : program.m_literals) {
        if (literal.drawDependent && !literal.whole)
            return std::nullopt;
        if (literal.drawDependent) {
            numeric.m_drawLiterals.push_back(
                {literal.number, literal.weights, static_cast<std::uint8_t>(literal.slot)});
            // Nine in every place of the pattern.
            double largest = 0;
            for (std::size_t i = 0; i < literal.pattern.size(); ++i)
                largest = largest * 10 + 9;
            bounds[literal.slot] = largest < kExactWholeBound ? largest : kUnknownBound;
        } else {
            numeric.m_fixed.push_back({literal.number, static_cast<std::uint8_t>(literal.slot)});
            bounds[literal.slot] = wholeBound(literal.number);
        }
    }
    for (const FormulaConstant& constant : program.m_constants) {
        numeric.m_fixed.push_back({constant.number, static_cast<std::uint8_t>(constant.slot)});
        bounds[constant.slot] = wholeBound(constant.number);
    }
    for (const ProgramStep& step : program.m_steps) {
        const double a = bounds[step.first];
        const double b = bounds[step.second];
        const bool wholes = a >= 0 && b >= 0;
        double bound = kUnknownBound;
        StepKind kind;
        switch (step.op) {
        case OperatorCode::Multiply:
            bound = wholes ? a * b : kUnknownBound;
            kind = StepKind::Multiply;
            break;
        case OperatorCode::Divide:
            kind = StepKind::Divide;
            break;
        case OperatorCode::WholeDivide:
            kind = StepKind::WholeDivide;
            break;
        case OperatorCode::Remainder:
            kind = StepKind::Remainder;
            break;
        case OperatorCode::Add:
        case OperatorCode::Subtract:
            bound = wholes ? a + b : kUnknownBound;
            kind = step.op == OperatorCode::Add ? StepKind::Add : StepKind::Subtract;
            break;
        case OperatorCode::Negate:
            bound = a;
            kind = StepKind::Negate;
            break;
        case OperatorCode::Less:
            kind = StepKind::Less;
            bound = 1;
            break;
        case OperatorCode::Greater:
            kind = StepKind::Greater;
            bound = 1;
            break;
        case OperatorCode::AtLeast:
            kind = StepKind::AtLeast;
            bound = 1;
            break;
        case OperatorCode::AtMost:
            kind = StepKind::AtMost;
            bound = 1;
            break;
        default:
            return std::nullopt;
        }
        if (bound >= kExactWholeBound)
            bound = kUnknownBound;
        // Whole operands, a whole result below 10^13 for every draw: exact, and its own text.
        if (bound >= 0)
            kind = exactForm(kind);
        bounds[step.target] = bound;
        numeric.m_steps.push_back({kind, static_cast<std::uint8_t>(step.first),
                                   static_cast<std::uint8_t>(step.second), static_cast<std::uint8_t>(step.target)});
    }
    return numeric;
}

NumericResult NumericProgram::run(const double (&digits)[5]) const {
    // Every slot a step reads is written first: by the fixed values, the literals or a step.
    double values[kMaxSlots];
    for (const FixedValue& fixed : m_fixed)
        values[fixed.slot] = fixed.number;
    for (const DrawLiteral& literal : m_drawLiterals) {
        // Whole numbers below 10^15: every product and sum is exact.
        const auto& w = literal.weights;
        values[literal.slot] = literal.constant + w[0] * digits[0] + w[1] * digits[1] + w[2] * digits[2] +
                               w[3] * digits[3] + w[4] * digits[4];
    }
    const Step* step = m_steps.data();
    const Step* const last = step + m_steps.size() - 1;
    bool empty = false;
    for (; step != last; ++step) {
        // An intermediate "", "inf", "-inf" or "nan" is read as 0 by every later step, and
        // roundTripped gives 0 for the last three.
        const double value = stepResult(step->kind, values[step->first], values[step->second], empty);
        values[step->target] = empty ? 0.0 : value;
    }
    // The result's text may be one a number cannot give: look at the value before it is rounded.
    const double a = values[last->first];
    const double b = values[last->second];
    const std::optional<OperatorCode> op = roundedOperator(last->kind);
    if (!op) // an exact step or a comparison: a whole number below 10^13, its own text
        return {stepResult(last->kind, a, b, empty), NumericResultKind::Number};
    double raw = 0;
    if (!arithmeticResult(*op, a, b, raw))
        return {0, NumericResultKind::Empty};
    if (std::isfinite(raw)) [[likely]]
        return {roundTripped(raw), NumericResultKind::Number};
    if (std::isnan(raw))
        return {0, NumericResultKind::NotANumber};
    return {0, raw > 0 ? NumericResultKind::Infinity : NumericResultKind::NegativeInfinity};
}

} // namespace ql
