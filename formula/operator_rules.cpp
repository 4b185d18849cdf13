/*
 * Turns an operator's spelling into its code by a linear scan of a fixed table, and decides the
 * operators that compare or test texts instead of numbers, giving the truth the caller then writes
 * as its result.
 */
#include "formula/operator_rules.h"

#include <array>
#include <utility>

namespace ql {

namespace {

using namespace std::string_view_literals;

constexpr std::array<std::pair<std::string_view, OperatorCode>, 18> kSpellings{{
    {"*"sv, OperatorCode::Multiply},
    {"/"sv, OperatorCode::Divide},
    {"\\"sv, OperatorCode::WholeDivide},
    {"%"sv, OperatorCode::Remainder},
    {"+"sv, OperatorCode::Add},
    {"-"sv, OperatorCode::Subtract},
    {"!-"sv, OperatorCode::Negate},
    {"$"sv, OperatorCode::Join},
    {"=="sv, OperatorCode::Equal},
    {"!="sv, OperatorCode::NotEqual},
    {"<"sv, OperatorCode::Less},
    {">"sv, OperatorCode::Greater},
    {">="sv, OperatorCode::AtLeast},
    {"<="sv, OperatorCode::AtMost},
    {"?="sv, OperatorCode::StartsWith},
    {"!"sv, OperatorCode::Not},
    {"&&"sv, OperatorCode::And},
    {"||"sv, OperatorCode::Or},
}};

} // namespace

OperatorCode operatorCode(std::string_view lowerCasedName) {
    // Every spelling in the table has one or two characters, so an empty or longer name skips the
    // scan: "&&" finds And, while "and" goes to the hook.
    if (lowerCasedName.empty() || lowerCasedName.size() > 2)
        return OperatorCode::Hook;
    for (const auto& [spelling, code] : kSpellings)
        if (spelling == lowerCasedName)
            return code;
    return OperatorCode::Hook;
}

bool textTruth(OperatorCode op, std::string_view first, std::string_view second) {
    switch (op) {
    case OperatorCode::Equal:
        return first == second;
    case OperatorCode::NotEqual:
        return first != second;
    case OperatorCode::StartsWith:
        return first.starts_with(second);
    case OperatorCode::Not:
        // Only the exact text "0" counts as false here, so "0.0" or "" makes "!" give false.
        return first == "0";
    case OperatorCode::And:
        // Truth is the exact text "1": "1.0" is not true for "&&" or "||".
        return first == "1" && second == "1";
    case OperatorCode::Or:
        return first == "1" || second == "1";
    default:
        return false;
    }
}

} // namespace ql
