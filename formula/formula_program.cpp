/*
 * Compiles a formula once and answers it for many draws. compile traces the formula and, where the
 * trace allows, also builds a numeric program. Every later call runs that numeric program when it
 * exists, else the trace. value writes a numeric result with writeFormulaNumber and any other
 * result kind with textOf. digits and codeDigits both take the value's characters from
 * valueCharacters, which writes them into a buffer or string the caller supplies, and pass them
 * with the draw to pickCodes or pickCodeDigits.
 */
#include "formula/formula_program.h"

#include "formula/formula_codes.h"
#include "formula/formula_number_text.h"
#include "formula/traced_run.h"

namespace ql {

std::optional<FormulaProgram> FormulaProgram::compile(std::string_view formula) {
    FormulaProgram program;
    if (!traceFormula(formula, program.m_traced))
        return std::nullopt;
    program.m_numeric = NumericProgram::from(program.m_traced);
    return program;
}

std::string FormulaProgram::value(std::string_view drawNumber, const DrawDigits& digits) const {
    if (!m_numeric)
        return tracedValue(m_traced, drawNumber, digits);
    const NumericResult result = m_numeric->run(digits.digit);
    return result.kind == NumericResultKind::Number ? writeFormulaNumber(result.number)
                                                    : std::string(textOf(result.kind));
}

std::string_view FormulaProgram::valueCharacters(std::string_view drawNumber, const DrawDigits& digits,
                                                 ValueDigitsBuffer& buffer, std::string& text) const {
    if (m_numeric)
        return m_numeric->resultDigits(digits.digit, buffer);
    return tracedValueCharacters(m_traced, drawNumber, digits, buffer, text);
}

std::string FormulaProgram::digits(std::string_view drawNumber, const DrawDigits& digits, int count,
                                   bool keepOrder) const {
    // buffer and text stay alive until pickCodes returns, because the view from valueCharacters
    // may point into either of them.
    ValueDigitsBuffer buffer;
    std::string text;
    return pickCodes(valueCharacters(drawNumber, digits, buffer, text), drawNumber, count, keepOrder);
}

unsigned FormulaProgram::codeDigits(std::string_view drawNumber, const DrawDigits& digits, int count) const {
    ValueDigitsBuffer buffer;
    std::string text;
    return pickCodeDigits(valueCharacters(drawNumber, digits, buffer, text), drawNumber, count);
}

} // namespace ql
