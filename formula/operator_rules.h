#pragma once
// What each operator of the expression evaluator computes, shared by the text evaluator and the
// compiled formulas so that both apply the very same double operations.

#include "base/number_text.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace ql {

enum class OperatorCode : std::uint8_t {
    Multiply,    // "*"
    Divide,      // "/"
    WholeDivide, // "\"
    Remainder,   // "%"
    Add,         // "+"
    Subtract,    // "-"
    Negate,      // "!-", the folded minus
    Join,        // "$"
    Equal,       // "==", on texts
    NotEqual,    // "!=", on texts
    Less,        // "<"
    Greater,     // ">"
    AtLeast,     // ">="
    AtMost,      // "<="
    StartsWith,  // "?="
    Not,         // "!"
    And,         // "&&"
    Or,          // "||"
    Hook,        // any other name: handed to the evaluator's hook
};

// The operator of a lower-cased operator text; Hook for every text that names none.
OperatorCode operatorCode(std::string_view lowerCasedName);

// Divisors of magnitude up to this leave the result empty.
inline constexpr double kSmallestDivisor = 0.0000001;

inline bool isArithmetic(OperatorCode op) {
    return op <= OperatorCode::Negate;
}

inline bool isNumericComparison(OperatorCode op) {
    return op >= OperatorCode::Less && op <= OperatorCode::AtMost;
}

// Whether "/", "\" or "%" meets a divisor of magnitude up to kSmallestDivisor.
inline bool divisorTooSmall(OperatorCode op, double divisor) {
    return (op == OperatorCode::Divide || op == OperatorCode::WholeDivide || op == OperatorCode::Remainder) &&
           std::fabs(divisor) <= kSmallestDivisor;
}

// The raw result of an arithmetic operator before it is written as text. False when the divisor
// of "/", "\" or "%" is about zero: nothing is computed and the result stays "". Negate reads `a`.
inline bool arithmeticResult(OperatorCode op, double a, double b, double& result) {
    switch (op) {
    case OperatorCode::Multiply:
        result = a * b;
        return true;
    case OperatorCode::Divide:
    case OperatorCode::WholeDivide:
    case OperatorCode::Remainder: {
        if (divisorTooSmall(op, b))
            return false;
        const double quotient = a / b;
        // The whole-number quotient is a whole number: a zero quotient is 0, never -0.
        const double whole = std::trunc(quotient) + 0.0;
        if (op == OperatorCode::Divide)
            result = quotient;
        else if (op == OperatorCode::WholeDivide)
            result = whole;
        else
            result = a - whole * b;
        return true;
    }
    case OperatorCode::Add:
        result = a + b;
        return true;
    case OperatorCode::Subtract:
        result = a - b;
        return true;
    case OperatorCode::Negate:
        result = -a;
        return true;
    default:
        return false;
    }
}

// "<", ">", ">=" and "<=" on numbers, with the tolerance of number comparisons.
inline bool numericComparison(OperatorCode op, double a, double b) {
    switch (op) {
    case OperatorCode::Less:
        return lessThan(a, b);
    case OperatorCode::Greater:
        return greaterThan(a, b);
    case OperatorCode::AtLeast:
        return atLeast(a, b);
    default:
        return atMost(a, b);
    }
}

// Whether "&&" or "||" needs its second operand: "&&" only after a first "1", "||" only after
// a first that is not "1".
inline bool readsSecondOperand(OperatorCode op, std::string_view first) {
    return (op == OperatorCode::And) == (first == "1");
}

// "==", "!=", "?=", "!", "&&" and "||" on operand texts ("!" reads only the first; "&&" and "||"
// read the second only where readsSecondOperand says so).
bool textTruth(OperatorCode op, std::string_view first, std::string_view second);

} // namespace ql
