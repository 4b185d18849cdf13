#include "formula/formula_digits.h"

#include "formula/expression_evaluator.h"
#include "formula/formula_number_text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ql {

namespace {

// Each letter replaced once, in one pass: a draw character is never replaced again.
std::string substituteDraw(std::string_view formula, std::string_view drawNumber) {
    std::string work;
    work.reserve(formula.size());
    for (char c : formula) {
        int position = -1;
        if (c >= 'A' && c <= 'E')
            position = c - 'A';
        else if (c >= 'a' && c <= 'e')
            position = c - 'a';
        if (position < 0)
            work += c;
        else if (static_cast<std::size_t>(position) < drawNumber.size())
            work += drawNumber[static_cast<std::size_t>(position)];
    }
    return work;
}

} // namespace

std::string formulaDigits(std::string_view formula, std::string_view drawNumber, int count, bool keepOrder) {
    ExpressionEvaluator evaluator;
    const std::string value = evaluator.evaluate(substituteDraw(formula, drawNumber));

    // A number text such as -2.5e-008 leaves only its digits.
    std::string pool;
    pool.reserve(value.size() + drawNumber.size() + 10);
    for (char c : value)
        if (c != '.' && c != 'e' && c != '-' && c != '+')
            pool += c;
    pool += drawNumber;
    pool += "0123456789";

    std::string picked;
    std::array<bool, 256> seen{};
    for (char c : pool) {
        if (static_cast<int>(picked.size()) >= count)
            break;
        auto& wasSeen = seen[static_cast<unsigned char>(c)];
        if (!wasSeen) {
            wasSeen = true;
            picked += c;
        }
    }
    evaluator.destroy();
    if (keepOrder)
        return picked;

    std::vector<long long> digits;
    digits.reserve(picked.size());
    for (char c : picked)
        digits.push_back(static_cast<long long>(readFormulaNumber(std::string_view(&c, 1))));
    std::sort(digits.begin(), digits.end());
    std::string codes;
    for (long long digit : digits)
        codes += std::to_string(digit);
    return codes;
}

} // namespace ql
