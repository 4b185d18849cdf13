#include "formula/numeric_program.h"

#include "formula/formula_codes.h"

#include <algorithm>
#include <tuple>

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

// 0, 9, 99, … up to 13 nines: the largest whole number of each length below 10^13.
constexpr std::array<double, 14> kNines = [] {
    std::array<double, 14> nines{};
    for (std::size_t length = 1; length < nines.size(); ++length)
        nines[length] = nines[length - 1] * 10 + 9;
    return nines;
}();

double wholeBound(double number) {
    const double magnitude = std::fabs(number);
    return magnitude < kExactWholeBound && magnitude == std::trunc(magnitude) ? magnitude : kUnknownBound;
}

} // namespace

[[gnu::always_inline]] inline double NumericProgram::stepResult(StepKind kind, double a, double b,
                                                                bool& empty) {
    empty = false;
    switch (kind) {
    case kindOf(OperatorCode::Multiply):
        return roundTripped(a * b);
    case kindOf(OperatorCode::Divide):
        return roundTripped(rawResult<OperatorCode::Divide>(a, b, empty));
    case kindOf(OperatorCode::WholeDivide):
        return roundTripped(rawResult<OperatorCode::WholeDivide>(a, b, empty));
    case kindOf(OperatorCode::Remainder):
        return roundTripped(rawResult<OperatorCode::Remainder>(a, b, empty));
    case kindOf(OperatorCode::Add):
        return roundTripped(a + b);
    case kindOf(OperatorCode::Subtract):
        return roundTripped(a - b);
    case kindOf(OperatorCode::Negate):
        return roundTripped(-a);
    case kindOf(OperatorCode::Less):
        return numericComparison(OperatorCode::Less, a, b) ? 1.0 : 0.0;
    case kindOf(OperatorCode::Greater):
        return numericComparison(OperatorCode::Greater, a, b) ? 1.0 : 0.0;
    case kindOf(OperatorCode::AtLeast):
        return numericComparison(OperatorCode::AtLeast, a, b) ? 1.0 : 0.0;
    case kindOf(OperatorCode::AtMost):
        return numericComparison(OperatorCode::AtMost, a, b) ? 1.0 : 0.0;
    case kindOf(OperatorCode::Multiply, true):
        return a * b;
    case kindOf(OperatorCode::Add, true):
        return a + b;
    case kindOf(OperatorCode::Subtract, true):
        return a - b;
    case kindOf(OperatorCode::Negate, true):
        return -a;
    default:
        return 0;
    }
}

std::optional<OperatorCode> NumericProgram::roundedOperator(StepKind kind) {
    const auto code = static_cast<std::uint8_t>(kind);
    if (code & kExact || !isArithmetic(static_cast<OperatorCode>(code)))
        return std::nullopt;
    return static_cast<OperatorCode>(code);
}

std::optional<NumericProgram> NumericProgram::from(const TracedProgram& program) {
    NumericProgram numeric;
    if (!numeric.assign(program))
        return std::nullopt;
    return numeric;
}

bool NumericProgram::assign(const TracedProgram& program) {
    return assignSteps<false>(program, [&](std::size_t i) {
        const FormulaLiteral& literal = program.literals[i];
        return std::tuple{literal.drawDependent, literal.whole, literal.number, literal.weights,
                          literal.pattern.size()};
    });
}

bool NumericProgram::assign(const SearchShape& shape) {
    // Every run goes with the literals of the draw, letters or not: no branch on which it is.
    return assignSteps<true>(*shape.steps, [&](std::size_t i) {
        const WholeRun& run = shape.runs[i];
        return std::tuple{run.drawDependent, true, run.number, run.weights, std::size_t{shape.lengths[i]}};
    });
}

template <bool allWithTheDraw, typename Literal>
bool NumericProgram::assignSteps(const TracedProgram& program, Literal literalAt) {
    if (!program.errorText.empty() || program.steps.empty() || program.slotCount > kMaxSlots ||
        program.steps.back().target != program.result)
        return false;
    m_fixed.clear();
    m_drawLiterals.clear();
    m_steps.clear();
    double bounds[kMaxSlots];
    std::fill_n(bounds, program.slotCount, kUnknownBound);
    for (std::size_t i = 0; i < program.literals.size(); ++i) {
        const auto slot = static_cast<std::uint8_t>(program.literals[i].slot);
        const auto [drawDependent, whole, number, weights, length] = literalAt(i);
        if (drawDependent && !whole)
            return false;
        // Nine in every place of the pattern.
        const double largest = length < kNines.size() ? kNines[length] : kUnknownBound;
        if (allWithTheDraw) {
            m_drawLiterals.push_back({number, weights, slot});
            bounds[slot] = drawDependent ? largest : wholeBound(number);
        } else if (drawDependent) {
            m_drawLiterals.push_back({number, weights, slot});
            bounds[slot] = largest;
        } else {
            m_fixed.push_back({number, slot});
            bounds[slot] = wholeBound(number);
        }
    }
    for (const FormulaConstant& constant : program.constants) {
        m_fixed.push_back({constant.number, static_cast<std::uint8_t>(constant.slot)});
        bounds[constant.slot] = wholeBound(constant.number);
    }
    for (const ProgramStep& step : program.steps) {
        if (!isArithmetic(step.op) && !isNumericComparison(step.op))
            return false;
        const double a = bounds[step.first];
        const double b = bounds[step.second];
        const bool wholes = a >= 0 && b >= 0;
        double bound = kUnknownBound;
        bool canBeExact = true;
        switch (step.op) {
        case OperatorCode::Multiply:
            bound = wholes ? a * b : kUnknownBound;
            break;
        case OperatorCode::Add:
        case OperatorCode::Subtract:
            bound = wholes ? a + b : kUnknownBound;
            break;
        case OperatorCode::Negate:
            bound = a;
            break;
        case OperatorCode::Divide:
        case OperatorCode::WholeDivide:
        case OperatorCode::Remainder:
            canBeExact = false;
            break;
        default: // a comparison: 0 or 1, never rounded
            bound = 1;
            canBeExact = false;
            break;
        }
        if (bound >= kExactWholeBound)
            bound = kUnknownBound;
        bounds[step.target] = bound;
        // Whole operands, a whole result below 10^13 for every draw: exact, and its own text.
        m_steps.push_back({kindOf(step.op, canBeExact && bound >= 0), static_cast<std::uint8_t>(step.first),
                           static_cast<std::uint8_t>(step.second), static_cast<std::uint8_t>(step.target)});
    }
    return true;
}

[[gnu::always_inline]] inline NumericProgram::LastResult
NumericProgram::lastResult(const double (&digits)[5]) const {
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
        return {LastResult::Kind::Whole, stepResult(last->kind, a, b, empty)};
    double raw = 0;
    if (!arithmeticResult(*op, a, b, raw))
        return {LastResult::Kind::Empty, 0};
    return {LastResult::Kind::Unrounded, raw};
}

NumericResult NumericProgram::run(const double (&digits)[5]) const {
    const LastResult last = lastResult(digits);
    if (last.kind == LastResult::Kind::Empty)
        return {0, NumericResultKind::Empty};
    if (last.kind == LastResult::Kind::Whole)
        return {last.number, NumericResultKind::Number};
    if (std::isfinite(last.number)) [[likely]]
        return {roundTripped(last.number), NumericResultKind::Number};
    return {0, nonFiniteKind(last.number)};
}

std::string_view NumericProgram::resultDigits(const double (&digits)[5], ValueDigitsBuffer& buffer) const {
    const LastResult last = lastResult(digits);
    if (last.kind == LastResult::Kind::Empty)
        return {};
    if (last.kind == LastResult::Kind::Whole)
        return formulaValueDigits(last.number, buffer);
    // The digits the rounding gives are those of the text: no need for the value between.
    double rounded = 0;
    int power = 0;
    if (rounding_detail::roundedDigitsWithoutBranches(last.number, rounded, power)) [[likely]]
        return formulaValueDigits(static_cast<std::uint64_t>(rounded),
                                  rounding_detail::kSignificantDigits - 1 - power, buffer);
    if (std::isfinite(last.number))
        return formulaValueDigits(roundTrippedSlowly(last.number), buffer);
    // Of "inf", "-inf" and "nan", the pool drops at most the first character: the minus.
    const std::string_view text = textOf(nonFiniteKind(last.number));
    return keptInPool(text.front()) ? text : text.substr(1);
}

} // namespace ql
