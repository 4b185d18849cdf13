// Running a compiled formula for one draw.

#include "formula/formula_program.h"

#include "formula/formula_codes.h"
#include "formula/formula_digits.h"
#include "formula/formula_number_text.h"
#include "formula/formula_rounding.h"

#include <memory>

namespace ql {

namespace {

enum class ValueKind : std::uint8_t {
    Number,           // a computed number: its text is writeFormulaNumber(number)
    Literal,          // a literal of the formula: its pattern with the draw's characters
    Constant,         // a constant text of the program
    Text,             // a text joined during this run
    Special,          // "", "inf", "-inf" or "nan", read as 0: the NumericResultKind in index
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

} // namespace

// One run of a program for one draw.
class ProgramRun {
  public:
    ProgramRun(const FormulaProgram& program, std::string_view drawNumber,
               const FormulaProgram::DrawDigits& digits)
        : m_program(program), m_draw(drawNumber), m_digits(digits) {
        if (program.m_slotCount > kInlineSlots) {
            m_heapValues = std::make_unique<Value[]>(program.m_slotCount);
            m_values = m_heapValues.get();
        }
    }

    const Value& run() {
        const double* d = m_digits.digit;
        const auto literals = m_program.m_literals.data();
        for (std::size_t i = 0, n = m_program.m_literals.size(); i < n; ++i) {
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
        for (std::size_t i = 0, n = m_program.m_constants.size(); i < n; ++i) {
            const FormulaConstant& constant = m_program.m_constants[i];
            m_values[constant.slot] = constant.text.empty()
                                          ? kEmpty
                                          : Value{constant.number, ValueKind::Constant, static_cast<std::uint32_t>(i)};
        }
        for (const ProgramStep& step : m_program.m_steps)
            m_values[step.target] = apply(step);
        return m_values[m_program.m_result];
    }

    std::string text(const Value& value) {
        switch (value.kind) {
        case ValueKind::Number:
            return writeFormulaNumber(value.number);
        case ValueKind::Literal:
            return formulaWithDraw(m_program.m_literals[value.index].pattern, m_draw);
        case ValueKind::Constant:
            return m_program.m_constants[value.index].text;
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

    const FormulaProgram& m_program;
    std::string_view m_draw;
    const FormulaProgram::DrawDigits& m_digits;
    Value m_inlineValues[kInlineSlots];
    std::unique_ptr<Value[]> m_heapValues;
    Value* m_values = m_inlineValues;
    std::vector<std::string> m_joined;
};

std::string FormulaProgram::value(std::string_view drawNumber, const DrawDigits& digits) const {
    if (!m_errorText.empty())
        return {};
    if (m_numeric) {
        const NumericResult result = m_numeric->run(digits.digit);
        return result.kind == NumericResultKind::Number ? writeFormulaNumber(result.number)
                                                        : std::string(textOf(result.kind));
    }
    ProgramRun run(*this, drawNumber, digits);
    const Value& result = run.run();
    return run.text(result);
}

namespace {

// The characters of a value text that stay in the pool.
std::string keptCharacters(std::string_view text) {
    std::string kept;
    for (const char c : text)
        if (keptInPool(c))
            kept += c;
    return kept;
}

} // namespace

// Hands the value's characters for the pool (without ".", "e", "-" and "+") to `pick`.
template <typename Pick>
auto FormulaProgram::withValueCharacters(std::string_view drawNumber, const DrawDigits& digits,
                                         Pick pick) const {
    if (!m_errorText.empty())
        return pick(std::string_view());
    ValueDigitsBuffer buffer;
    if (m_numeric)
        return pick(m_numeric->resultDigits(digits.digit, buffer));
    ProgramRun run(*this, drawNumber, digits);
    const Value& result = run.run();
    if (result.kind == ValueKind::Number)
        return pick(formulaValueDigits(result.number, buffer));
    return pick(std::string_view(keptCharacters(run.text(result))));
}

std::string FormulaProgram::digits(std::string_view drawNumber, const DrawDigits& digits, int count,
                                   bool keepOrder) const {
    return withValueCharacters(drawNumber, digits, [&](std::string_view characters) {
        return pickCodes(characters, drawNumber, count, keepOrder);
    });
}

unsigned FormulaProgram::codeDigits(std::string_view drawNumber, const DrawDigits& digits, int count) const {
    return withValueCharacters(drawNumber, digits, [&](std::string_view characters) {
        return pickCodeDigits(characters, drawNumber, count);
    });
}

} // namespace ql
