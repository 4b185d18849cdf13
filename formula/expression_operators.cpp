// applyOperator: one operator computed into the result from the pushed operands.

#include "formula/expression_evaluator.h"
#include "formula/formula_number_text.h"

#include "base/number_text.h"

#include <cmath>

namespace ql {

namespace {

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

// Divisors of magnitude up to this leave the result empty.
constexpr double kSmallestDivisor = 0.0000001;

} // namespace

void ExpressionEvaluator::applyOperator(std::string_view op) {
    const std::string name = lowerCased(op);
    const auto number = [this](std::int32_t n) { return readFormulaNumber(operand(n)); };
    const auto compare = [&](bool (*test)(double, double)) { setResult(truth(test(number(1), number(2)))); };

    if (name == "*") {
        setResult(writeFormulaNumber(number(1) * number(2)));
    } else if (name == "/" || name == "\\" || name == "%") {
        const double divisor = number(2);
        if (std::fabs(divisor) <= kSmallestDivisor)
            return;
        const double dividend = number(1);
        const double quotient = dividend / divisor;
        if (name == "/")
            setResult(writeFormulaNumber(quotient));
        else if (name == "\\")
            setResult(writeFormulaNumber(std::trunc(quotient)));
        else
            setResult(writeFormulaNumber(dividend - std::trunc(quotient) * divisor));
    } else if (name == "+") {
        setResult(writeFormulaNumber(number(1) + number(2)));
    } else if (name == "-") {
        setResult(writeFormulaNumber(number(1) - number(2)));
    } else if (name == "!-") {
        setResult(writeFormulaNumber(-number(1)));
    } else if (name == "$") {
        setResult(operand(1) + operand(2));
    } else if (name == "==") {
        setResult(truth(operand(1) == operand(2)));
    } else if (name == "!=") {
        setResult(truth(operand(1) != operand(2)));
    } else if (name == "<") {
        compare(lessThan);
    } else if (name == ">") {
        compare(greaterThan);
    } else if (name == ">=") {
        compare(atLeast);
    } else if (name == "<=") {
        compare(atMost);
    } else if (name == "?=") {
        setResult(truth(operand(1).starts_with(operand(2))));
    } else if (name == "!") {
        setResult(truth(operand(1) == "0"));
    } else if (name == "&&") {
        // The second operand is read only when it decides the answer.
        setResult(truth(operand(1) == "1" && operand(2) == "1"));
    } else if (name == "||") {
        setResult(truth(operand(1) == "1" || operand(2) == "1"));
    } else {
        callHook(name);
    }
}

} // namespace ql
