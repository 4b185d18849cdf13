#pragma once
// The plan codes a formula yields for one reference draw, by the text evaluator. This is the
// reference path; PreparedFormula gives the same codes faster when one formula meets many draws.

#include <string>
#include <string_view>

namespace ql {

// Evaluates the formula with its letters A..E (or a..e) standing for the 1st..5th characters of
// drawNumber, then takes the distinct characters of the value's digits, drawNumber and
// "0123456789" in order of first appearance. The first `count` of them are the codes: as they
// stand with keepOrder, else read as digits and sorted ascending. count <= 0 gives "".
std::string formulaDigits(std::string_view formula, std::string_view drawNumber, int count,
                          bool keepOrder = false);

// The formula with every letter A..E (or a..e) replaced by the 1st..5th character of drawNumber,
// each in one pass; a letter past the end of drawNumber is dropped.
std::string formulaWithDraw(std::string_view formula, std::string_view drawNumber);

} // namespace ql
