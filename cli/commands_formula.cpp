// eval, digits and random-formula: the formula engine.

#include "cli/command.h"
#include "formula/expression_evaluator.h"
#include "formula/formula_digits.h"
#include "formula/random_formula.h"

#include <limits>

namespace ql::cli {

namespace {

// An over-long EXPR is refused before evaluating. The result is printed even when the evaluator
// reports an error, which then goes to standard error while the exit stays 0. destroy() runs only
// after the error message has been read.
int runEval(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    ExpressionEvaluator evaluator;
    io.out << evaluator.evaluate(acceptedFormula(call.argument(0, "EXPR"), "EXPR")) << '\n';
    const std::string error = evaluator.errorMessage("", false);
    if (!error.empty())
        io.err << "error: " << error << '\n';
    evaluator.destroy();
    return 0;
}

int runDigits(const Invocation& call, Io& io) {
    // COUNT is declared over the whole int range, so the parser only makes sure it is a whole
    // number that fits int, and the cast keeps it.
    call.expectAtMost(3);
    const std::string& formula = acceptedFormula(call.argument(0, "FORMULA"), "FORMULA");
    const std::string& draw = call.argument(1, "DRAW");
    const auto count = static_cast<int>(call.wholeArgument(2, "COUNT"));
    // --keep-order leaves the codes in the order found instead of ascending.
    io.out << formulaDigits(formula, draw, count, call.has("--keep-order")) << '\n';
    return 0;
}

// N is optional and defaults to 1. It is declared 0 to 1,000,000, and 0 prints nothing.
int runRandomFormula(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    long long count = 1;
    if (!call.positional.empty())
        count = call.wholeArgument(0, "N");
    // One source produces every formula of the run, one per line.
    RandomFormulaSource source;
    for (long long i = 0; i < count; ++i)
        io.out << source.randomFormula() << '\n';
    return 0;
}

const RegisterCommand eval{{"eval",
                            "Evaluate an expression as the formula evaluator does and print its result",
                            {{"EXPR", "The expression (after \"--\" when it begins with \"-\")"}},
                            {},
                            runEval}};
const RegisterCommand digits{
    {"digits",
     "Print the codes a formula gives for a draw",
     {{"FORMULA", "The formula, letters A to E for the draw's digits"},
      {"DRAW", "The draw's five digits"},
      {"COUNT",
       "How many codes",
       false,
       ValueCheck::whole(std::numeric_limits<int>::min(), std::numeric_limits<int>::max())}},
     {{"--keep-order", false, "Keep the codes in the order found instead of ascending"}},
     runDigits}};
const RegisterCommand randomFormulaCommand{{"random-formula",
                                            "Print random formulas, one a line",
                                            {{"N", "How many (default 1)", true, ValueCheck::whole(0, 1'000'000)}},
                                            {},
                                            runRandomFormula}};

} // namespace

} // namespace ql::cli
