#pragma once
// A formula ready to give its value and codes for many draws. Which path runs:
// - the text evaluator (expression_evaluator.h, formula_digits.h) is the reference; it runs for
//   FormulaPath::Literal, for formulas whose text needs cleaning (bytes beyond ASCII, blanks, tabs,
//   quotes) and for draws whose first five characters are not all digits;
// - every other formula is traced once (traced_program.h); where every step is arithmetic or a
//   numeric comparison and every literal with letters a whole number, as in the search's random
//   formulas, it runs as a numeric program on doubles (numeric_program.h), else the trace runs
//   with texts where its operators look at them (traced_run.h);
// - the search runs numeric programs over blocks of draws at once (block_formula.h).
// Every path gives exactly the text evaluator's values, error texts and codes.

#include "formula/formula_program.h"

#include <optional>
#include <string>
#include <string_view>

namespace ql {

enum class FormulaPath {
    Block,    // as Compiled one draw at a time; a search runs blocks of draws (block_formula.h)
    Compiled, // compile once, run the program per draw (falls back to Literal where it must)
    Literal,  // the text evaluator for every draw
};

class PreparedFormula {
  public:
    explicit PreparedFormula(std::string formula, FormulaPath path = FormulaPath::Compiled);

    const std::string& text() const { return m_text; }
    // Whether draws of five digits run the compiled program.
    bool compiled() const { return m_program.has_value(); }

    // The evaluator's result text for the formula with this draw; its error text goes to
    // `error` when given.
    std::string value(std::string_view drawNumber, std::string* error = nullptr) const;
    // formulaDigits(text(), drawNumber, count, keepOrder).
    std::string digits(std::string_view drawNumber, int count, bool keepOrder = false) const;
    // The digits of digits(drawNumber, count) as bits (bit d for the digit d): all that a test
    // of which digits occur needs, without the text.
    unsigned codeDigits(std::string_view drawNumber, int count) const;

  private:
    std::string m_text;
    std::optional<FormulaProgram> m_program;
};

} // namespace ql
