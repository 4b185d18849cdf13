/*
 * Gives a formula's value or digits for a draw by its compiled program where there is one and the
 * draw's digits can be read, and by the text evaluator on the formula with the draw put in
 * otherwise; each call makes that choice afresh.
 */
#include "formula/prepared_formula.h"

#include "formula/expression_evaluator.h"
#include "formula/formula_digits.h"

namespace ql {

PreparedFormula::PreparedFormula(std::string formula, FormulaPath path) : m_text(std::move(formula)) {
    // With the literal path m_program stays empty, so every call goes to the text evaluator.
    if (path != FormulaPath::Literal)
        m_program = FormulaProgram::compile(m_text);
}

std::string PreparedFormula::value(std::string_view drawNumber, std::string* error) const {
    DrawDigits digits;
    if (m_program && readDrawDigits(drawNumber, digits)) {
        // The compiled program's error text is read without the draw.
        if (error)
            *error = m_program->errorText();
        return m_program->value(drawNumber, digits);
    }
    ExpressionEvaluator evaluator;
    std::string result = evaluator.evaluate(formulaWithDraw(m_text, drawNumber));
    if (error)
        *error = evaluator.errorMessage("", false);
    return result;
}

std::string PreparedFormula::digits(std::string_view drawNumber, int count, bool keepOrder) const {
    DrawDigits digits;
    if (m_program && readDrawDigits(drawNumber, digits))
        return m_program->digits(drawNumber, digits, count, keepOrder);
    return formulaDigits(m_text, drawNumber, count, keepOrder);
}

unsigned PreparedFormula::codeDigits(std::string_view drawNumber, int count) const {
    DrawDigits digits;
    if (m_program && readDrawDigits(drawNumber, digits))
        return m_program->codeDigits(drawNumber, digits, count);
    // Bit d is set for each digit d that occurs: the digits "305" give 1 + 8 + 32 = 41.
    unsigned bits = 0;
    for (const char c : formulaDigits(m_text, drawNumber, count))
        bits |= 1u << (c - '0');
    return bits;
}

} // namespace ql
