#pragma once
// A formula traced once for many draws. The text evaluator reduces the same token list in the
// same order for every draw (a letter always becomes a digit, so the tokens keep their kinds), so
// one reduction with each value's text replaced by a marker of its slot records every operation
// with the slots it reads. traced_run.h runs the record for a draw; numeric_program.h turns it
// into arithmetic on doubles where it has that shape.

#include "formula/operator_rules.h"

#include <array>
#include <cstdint>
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

struct TracedProgram {
    std::vector<FormulaLiteral> literals;
    std::vector<FormulaConstant> constants;
    std::vector<ProgramStep> steps;
    std::uint32_t slotCount = 0;
    std::uint32_t result = 0; // the slot of the result
    std::string errorText;    // the evaluator's error text, the same for every draw
};

// Traces the formula into `program`, reusing its storage. False when the formula's text needs
// the evaluator's cleaning first (bytes beyond ASCII, blanks, tabs or quotes): such formulas go
// through the text evaluator. Formulas of the random generator's shape copy the steps traced
// once for their operators (each thread keeps its own copies) and trace only their literals.
bool traceFormula(std::string_view formula, TracedProgram& program);

} // namespace ql
