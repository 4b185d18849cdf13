#include "formula/traced_run.h"

#include "formula/formula_codes.h"
#include "formula/formula_digits.h"
#include "formula/formula_number_text.h"
#include "formula/numeric_result.h"

#include <memory>

namespace ql {

namespace {

enum class ValueKind : std::uint8_t {
    Number,   // a computed number: its text is writeFormulaNumber(number)
    Literal,  // a literal of the formula: its pattern with the draw's characters
    Constant, // a constant text of the program
    Text,     // a text joined during this run
    Special,  // "", "inf", "-inf" or "nan", read as 0: the NumericResultKind in index
};

// Left uninitialised in a run's slots until written.
struct Value {
    double number; // what the value's text reads as
    ValueKind kind;
    std::uint32_t index; // the literal, constant or joined text, or the kind of a special text
};

constexpr Value specialValue(NumericResultKind kind) {
    return {0, ValueKind::Special, static_cast<std::uint32_t>(kind)};
}

constexpr Value kEmpty = specialValue(NumericResultKind::Empty);

// The values of a run live on the stack unless the formula is long.
constexpr std::size_t kInlineSlots = 48;

inline Value numberValue(double raw) {
    if (std::isfinite(raw)) [[likely]]
        return {roundTripped(raw), ValueKind::Number, 0};
    return specialValue(nonFiniteKind(raw));
}

inline Value truthValue(bool value) {
    return {value ? 1.0 : 0.0, ValueKind::Number, 0};
}

// An arithmetic step with its operator known where it is compiled, so that no second dispatch runs.
template <OperatorCode op> inline Value arithmetic(const Value& a, const Value& b) {
    double raw = 0;
    if (!arithmeticResult(op, a.number, b.number, raw))
        return kEmpty;
    return numberValue(raw);
}

// One run of a program for one draw.
class ProgramRun {
  public:
    ProgramRun(const TracedProgram& program, std::string_view drawNumber, const DrawDigits& digits)
        : m_program(program), m_draw(drawNumber), m_digits(digits) {
        if (program.slotCount > kInlineSlots) {
            m_heapValues = std::make_unique<Value[]>(program.slotCount);
            m_values = m_heapValues.get();
        }
    }

    const Value& run() {
        const double* d = m_digits.digit;
        const auto literals = m_program.literals.data();
        for (std::size_t i = 0, n = m_program.literals.size(); i < n; ++i) {
            const FormulaLiteral& literal = literals[i];
            double number = literal.number;
            if (literal.whole) {
                // Whole numbers below 10^15: every product and sum is exact.
                const auto& w = literal.weights;
                number += w[0] * d[0] + w[1] * d[1] + w[2] * d[2] + w[3] * d[3] + w[4] * d[4];
            } else if (literal.drawDependent) {
                number = readFormulaNumber(formulaWithDraw(literal.pattern, m_draw));
            }
            m_values[literal.slot] = {number, ValueKind::Literal, static_cast<std::uint32_t>(i)};
        }
        for (std::size_t i = 0, n = m_program.constants.size(); i < n; ++i) {
            const FormulaConstant& constant = m_program.constants[i];
            m_values[constant.slot] = constant.text.empty() ? kEmpty
                                                            : Value{constant.number, ValueKind::Constant,
                                                                    static_cast<std::uint32_t>(i)};
        }
        for (const ProgramStep& step : m_program.steps)
            m_values[step.target] = apply(step);
        return m_values[m_program.result];
    }

    std::string text(const Value& value) {
        switch (value.kind) {
        case ValueKind::Number:
            return writeFormulaNumber(value.number);
        case ValueKind::Literal:
            return formulaWithDraw(m_program.literals[value.index].pattern, m_draw);
        case ValueKind::Constant:
            return m_program.constants[value.index].text;
        case ValueKind::Text:
            return m_joined[value.index];
        case ValueKind::Special:
            return std::string(textOf(static_cast<NumericResultKind>(value.index)));
        }
        return {};
    }

  private:
    Value apply(const ProgramStep& step) {
        const Value& a = m_values[step.first];
        const Value& b = m_values[step.second];
        switch (step.op) {
        case OperatorCode::Multiply:
            return arithmetic<OperatorCode::Multiply>(a, b);
        case OperatorCode::Divide:
            return arithmetic<OperatorCode::Divide>(a, b);
        case OperatorCode::WholeDivide:
            return arithmetic<OperatorCode::WholeDivide>(a, b);
        case OperatorCode::Remainder:
            return arithmetic<OperatorCode::Remainder>(a, b);
        case OperatorCode::Add:
            return arithmetic<OperatorCode::Add>(a, b);
        case OperatorCode::Subtract:
            return arithmetic<OperatorCode::Subtract>(a, b);
        case OperatorCode::Negate:
            return arithmetic<OperatorCode::Negate>(a, b);
        case OperatorCode::Less:
        case OperatorCode::Greater:
        case OperatorCode::AtLeast:
        case OperatorCode::AtMost:
            return truthValue(numericComparison(step.op, a.number, b.number));
        default:
            return textStep(step, a, b);
        }
    }

    // The operators on texts are rare in formulas: they build the texts they look at.
    Value textStep(const ProgramStep& step, const Value& a, const Value& b) {
        if (step.op == OperatorCode::Join) {
            m_joined.push_back(text(a) + text(b));
            return {readFormulaNumber(m_joined.back()), ValueKind::Text,
                    static_cast<std::uint32_t>(m_joined.size() - 1)};
        }
        const std::string first = text(a);
        return truthValue(textTruth(step.op, first, step.op == OperatorCode::Not ? std::string() : text(b)));
    }

    const TracedProgram& m_program;
    std::string_view m_draw;
    const DrawDigits& m_digits;
    Value m_inlineValues[kInlineSlots];
    std::unique_ptr<Value[]> m_heapValues;
    Value* m_values = m_inlineValues;
    std::vector<std::string> m_joined;
};

} // namespace

std::string tracedValue(const TracedProgram& program, std::string_view drawNumber, const DrawDigits& digits) {
    if (!program.errorText.empty())
        return {};
    ProgramRun run(program, drawNumber, digits);
    const Value& result = run.run();
    return run.text(result);
}

std::string_view tracedValueCharacters(const TracedProgram& program, std::string_view drawNumber,
                                       const DrawDigits& digits, ValueDigitsBuffer& buffer,
                                       std::string& text) {
    if (!program.errorText.empty())
        return {};
    ProgramRun run(program, drawNumber, digits);
    const Value& result = run.run();
    if (result.kind == ValueKind::Number)
        return formulaValueDigits(result.number, buffer);
    text.clear();
    for (const char c : run.text(result))
        if (keptInPool(c))
            text += c;
    return text;
}

} // namespace ql
