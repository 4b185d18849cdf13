#pragma once
// A formula compiled once for many draws. The text evaluator reduces the same token list in the
// same order for every draw (a letter always becomes a digit, so the tokens keep their kinds), so
// tracing one reduction records every operation with the tokens it reads. Running the record for
// a draw gives exactly the evaluator's result text: each arithmetic result is rounded as its %.13g
// text would be read back, and texts are built only where an operator looks at them.

#include "formula/numeric_program.h"
#include "formula/operator_rules.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// A literal of the formula: a number literal or the name of a call, whose text depends on the draw
// where it holds letters.
struct FormulaLiteral {
    std::uint32_t slot = 0;
    std::string pattern; // as written; the letters A..E (a..e) stand for draw characters
    bool drawDependent = false;
    bool whole = false; // only digits and letters, at most 15 of them: an exact whole number
    // The number of a literal without letters. For a whole one with letters, its digits' part:
    // the draw adds weights[i] × digit i, the weight being the sum of the places of letter i.
    double number = 0;
    std::array<double, 5> weights{};
};

// A text the reduction reads that no draw changes: an operator taken as an operand, or the empty
// answer of a name.
struct FormulaConstant {
    std::uint32_t slot = 0;
    std::string text;
    double number = 0;
};

struct ProgramStep {
    OperatorCode op;
    std::uint32_t first;
    std::uint32_t second; // the first again for operators of one operand
    std::uint32_t target;
};

class FormulaProgram {
  public:
    // Compiles a formula; nullopt when its text needs the evaluator's cleaning first (bytes
    // beyond ASCII, blanks, tabs or quotes): such formulas go through the text evaluator.
    static std::optional<FormulaProgram> compile(std::string_view formula);
    // The trace of the formula alone, without the numeric form.
    static std::optional<FormulaProgram> traced(std::string_view formula);

    // The digits the letters A..E stand for. False when the draw has fewer than five characters
    // or one of its first five is not a digit: the program cannot run for it.
    struct DrawDigits {
        double digit[5];
    };
    static bool readDrawDigits(std::string_view drawNumber, DrawDigits& digits) {
        if (drawNumber.size() < 5)
            return false;
        for (std::size_t i = 0; i < 5; ++i) {
            const unsigned digit = static_cast<unsigned char>(drawNumber[i]) - unsigned{'0'};
            if (digit > 9)
                return false;
            digits.digit[i] = static_cast<double>(digit);
        }
        return true;
    }

    // The evaluator's result text for the formula with this draw ("" when it fails).
    std::string value(std::string_view drawNumber, const DrawDigits& digits) const;
    // The evaluator's error text, the same for every draw; "" when the evaluation succeeds.
    const std::string& errorText() const { return m_errorText; }
    // formulaDigits of the formula and this draw.
    std::string digits(std::string_view drawNumber, const DrawDigits& digits, int count,
                       bool keepOrder) const;
    // The digits of digits(drawNumber, digits, count, false) as bits.
    unsigned codeDigits(std::string_view drawNumber, const DrawDigits& digits, int count) const;

  private:
    template <typename Pick>
    auto withValueCharacters(std::string_view drawNumber, const DrawDigits& digits, Pick pick) const;

    friend class FormulaTrace;
    friend class ProgramRun;
    friend class NumericProgram;

    std::vector<FormulaLiteral> m_literals;
    std::vector<FormulaConstant> m_constants;
    std::vector<ProgramStep> m_steps;
    std::uint32_t m_slotCount = 0;
    std::uint32_t m_result = 0;
    std::string m_errorText;
    // The same program on plain doubles, where the formula has that shape.
    std::optional<NumericProgram> m_numeric;
};

} // namespace ql
