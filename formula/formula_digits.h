#pragma once
// The plan codes a formula yields for one reference draw.

#include <string>
#include <string_view>

namespace ql {

// Evaluates the formula with its letters A..E (or a..e) standing for the 1st..5th characters of
// drawNumber, then takes the distinct characters of the value's digits, drawNumber and
// "0123456789" in order of first appearance. The first `count` of them are the codes: as they
// stand with keepOrder, else read as digits and sorted ascending. count <= 0 gives "".
std::string formulaDigits(std::string_view formula, std::string_view drawNumber, int count,
                          bool keepOrder = false);

} // namespace ql
