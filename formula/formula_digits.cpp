/*
 * Gives a formula's plan codes for one draw by the text evaluator: formulaWithDraw puts the draw's
 * characters in place of the letters, the evaluator turns that text into a value, and the value's
 * characters kept for the pool go with the draw to pickCodes.
 */
#include "formula/formula_digits.h"

#include "formula/expression_evaluator.h"
#include "formula/formula_codes.h"

namespace ql {

std::string formulaWithDraw(std::string_view formula, std::string_view drawNumber) {
    std::string work;
    work.reserve(formula.size());
    for (const char c : formula) {
        int position = -1;
        if (c >= 'A' && c <= 'E')
            position = c - 'A';
        else if (c >= 'a' && c <= 'e')
            position = c - 'a';
        // A letter past the end of drawNumber adds nothing: with the draw "123", "A+D" becomes
        // "1+".
        if (position < 0)
            work += c;
        else if (static_cast<std::size_t>(position) < drawNumber.size())
            work += drawNumber[static_cast<std::size_t>(position)];
    }
    return work;
}

std::string formulaDigits(std::string_view formula, std::string_view drawNumber, int count, bool keepOrder) {
    ExpressionEvaluator evaluator;
    const std::string value = evaluator.evaluate(formulaWithDraw(formula, drawNumber));
    evaluator.destroy();
    std::string kept;
    kept.reserve(value.size());
    // For example, "-2.5e-008" keeps "25008".
    for (const char c : value)
        if (keptInPool(c))
            kept += c;
    return pickCodes(kept, drawNumber, count, keepOrder);
}

} // namespace ql
