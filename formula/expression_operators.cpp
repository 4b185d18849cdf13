// applyOperator: one operator computed into the result from the pushed operands.

#include "formula/expression_evaluator.h"
#include "formula/formula_number_text.h"
#include "formula/operator_rules.h"

namespace ql {

namespace {

// Only ASCII letters change; every other byte, including UTF-8 bytes, passes unchanged.
std::string lowerCased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

const char* truth(bool value) {
    return value ? "1" : "0";
}

} // namespace

void ExpressionEvaluator::applyOperator(std::string_view op) {
    const std::string name = lowerCased(op);
    const OperatorCode code = operatorCode(name);
    // Each read goes through operand, so a missing operand sets the out-of-range error.
    const auto number = [this](std::int32_t n) { return readFormulaNumber(operand(n)); };

    if (code == OperatorCode::Hook) {
        callHook(name);
    } else if (isArithmetic(code)) {
        // The divisor is read first: about zero, nothing else is read and the result stays "".
        const double second = code == OperatorCode::Negate ? 0.0 : number(2);
        if (divisorTooSmall(code, second))
            return;
        double value = 0;
        // When arithmeticResult reports failure, no result is set and it stays as clearOperands
        // left it.
        if (arithmeticResult(code, number(1), second, value))
            setResult(writeFormulaNumber(value));
    } else if (isNumericComparison(code)) {
        setResult(truth(numericComparison(code, number(1), number(2))));
    } else if (code == OperatorCode::Join) {
        setResult(operand(1) + operand(2));
    } else if (code == OperatorCode::Not) {
        // Not passes an empty second text.
        setResult(truth(textTruth(code, operand(1), {})));
    } else {
        const std::string first = operand(1);
        // Every text operator except And and Or always reads both operands; these two read the
        // second only when readsSecondOperand asks for it given the first.
        const bool second = code != OperatorCode::And && code != OperatorCode::Or;
        setResult(truth(
            textTruth(code, first, second || readsSecondOperand(code, first) ? operand(2) : std::string())));
    }
}

} // namespace ql
