#pragma once
// A formula compiled once for many draws, one draw at a time: traced (traced_program.h), and where
// its trace has the numeric shape also as a numeric program (numeric_program.h), which then runs
// in place of the trace. Either gives exactly the text evaluator's result.

#include "formula/draw_digits.h"
#include "formula/numeric_program.h"
#include "formula/traced_program.h"

#include <optional>
#include <string>
#include <string_view>

namespace ql {

class FormulaProgram {
  public:
    // Compiles a formula; nullopt when its text needs the evaluator's cleaning first (bytes
    // beyond ASCII, blanks, tabs or quotes): such formulas go through the text evaluator.
    static std::optional<FormulaProgram> compile(std::string_view formula);

    // The evaluator's result text for the formula with this draw ("" when it fails).
    std::string value(std::string_view drawNumber, const DrawDigits& digits) const;
    // The evaluator's error text, the same for every draw; "" when the evaluation succeeds.
    const std::string& errorText() const { return m_traced.errorText; }
    // formulaDigits of the formula and this draw.
    std::string digits(std::string_view drawNumber, const DrawDigits& digits, int count,
                       bool keepOrder) const;
    // The digits of digits(drawNumber, digits, count, false) as bits.
    unsigned codeDigits(std::string_view drawNumber, const DrawDigits& digits, int count) const;

  private:
    // The value's characters for the pool (without ".", "e", "-" and "+"), in `buffer` or `text`.
    std::string_view valueCharacters(std::string_view drawNumber, const DrawDigits& digits,
                                     ValueDigitsBuffer& buffer, std::string& text) const;

    TracedProgram m_traced;
    std::optional<NumericProgram> m_numeric;
};

} // namespace ql
