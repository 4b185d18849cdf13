#pragma once
// A formula traced once for many draws. The text evaluator reduces the same token list in the
// same order for every draw (a letter always becomes a digit, so the tokens keep their kinds), so
// one reduction with each value's text replaced by a marker of its slot records every operation
// with the slots it reads. traced_run.h runs the record for a draw; numeric_program.h turns it
// into arithmetic on doubles where it has that shape.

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

struct TracedProgram {
    std::vector<FormulaLiteral> literals;
    std::vector<FormulaConstant> constants;
    std::vector<ProgramStep> steps;
    std::uint32_t slotCount = 0;
    std::uint32_t result = 0; // the slot of the result
    std::string errorText;    // the evaluator's error text, the same for every draw
};

// A run of at most 15 digits and letters as a whole number: its digits' number and the weights its
// letters add, the weight of letter i being the sum of the places where it stands.
struct WholeRun {
    double number = 0;
    std::array<double, 5> weights{};
    bool drawDependent = false;
};
WholeRun wholeRun(std::string_view run);

// A formula of the random generator's shape (runs of at most 15 digits and letters joined by at
// most five single "+", "-", "*" or "/"): the steps traced once for its operators, whose literals
// stand for the runs in order (each thread keeps its own traces), and its runs.
struct SearchShape {
    static constexpr std::size_t kMostRuns = 6;
    std::string_view text;
    const TracedProgram* steps = nullptr;
    std::array<WholeRun, kMostRuns> runs{};
    std::array<std::uint8_t, kMostRuns> lengths{}; // the runs' characters
};
// nullopt for a formula of any other shape.
std::optional<SearchShape> searchShape(std::string_view formula);

// What a generator of search formulas knows of one as it draws it: its runs as whole numbers
// (each at most 15 characters), their lengths and the operators between them ("+-*/" as 0..3, two
// bits an operator, the first lowest; at most five).
struct DrawnShape {
    std::array<WholeRun, SearchShape::kMostRuns> runs{};
    std::array<std::uint8_t, SearchShape::kMostRuns> lengths{};
    std::size_t operators = 0;
    std::uint32_t operatorCodes = 0;
};
// searchShape(formula) for the formula the generator drew with this shape, without reading its
// text again.
std::optional<SearchShape> searchShape(std::string_view formula, const DrawnShape& drawn);

// Traces the formula into `program`, reusing its storage. False when the formula's text needs
// the evaluator's cleaning first (bytes beyond ASCII, blanks, tabs or quotes): such formulas go
// through the text evaluator. Formulas of the random generator's shape copy the steps traced
// once for their operators (each thread keeps its own copies) and trace only their literals.
bool traceFormula(std::string_view formula, TracedProgram& program);

} // namespace ql
