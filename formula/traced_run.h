#pragma once
// Running a traced program for one draw: the general compiled path, for formulas whose steps look
// at texts (joins, text comparisons, logic) or whose literals are not whole numbers. Values stay
// numbers while only arithmetic reads them; a text is built only where an operator looks at it,
// so the result is exactly the text evaluator's.

#include "formula/draw_digits.h"
#include "formula/formula_rounding.h"
#include "formula/traced_program.h"

#include <string>
#include <string_view>

namespace ql {

// The evaluator's result text for the program with this draw ("" when the formula fails).
std::string tracedValue(const TracedProgram& program, std::string_view drawNumber, const DrawDigits& digits);

// The characters of that text that stay in the formula digits' pool (all but ".", "e", "-" and
// "+"), kept in `buffer` for a number and in `text` otherwise.
std::string_view tracedValueCharacters(const TracedProgram& program, std::string_view drawNumber,
                                       const DrawDigits& digits, ValueDigitsBuffer& buffer,
                                       std::string& text);

} // namespace ql
