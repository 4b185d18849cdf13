/*
 * Checks formulaDigits against the shared worked examples, both sorted and in order of appearance,
 * and pins the evaluator texts that those examples depend on. Two letters with no draw character
 * vanish from the formula instead of failing it.
 */
#include "formula/formula_digits.h"

#include "formula/expression_evaluator.h"

#include "worked_digit_examples.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(FormulaDigits, WorkedExamples) {
    for (const auto& c : testing::kWorkedDigitExamples) {
        EXPECT_EQ(formulaDigits(c.formula, c.draw, c.count), c.sorted) << c.formula << " " << c.draw;
        EXPECT_EQ(formulaDigits(c.formula, c.draw, c.count, true), c.kept) << c.formula << " " << c.draw;
    }
}

TEST(FormulaDigits, TheProductExampleIsTheTextRoundTripValue) {
    ExpressionEvaluator evaluator;
    // Each product becomes text before the next factor is applied, so 1511984880 times 99999 is
    // carried on as 1.511969760151e+014 and not as the exact product. Digits are then taken from
    // that rounded text.
    EXPECT_EQ(evaluator.evaluate("15120*99999"), "1511984880");
    EXPECT_EQ(evaluator.evaluate("15120*99999*99999"), "1.511969760151e+014");
    EXPECT_EQ(evaluator.evaluate("9*8*7*6*5*99999*99999*99999"), "1.511954640453e+019");
    EXPECT_EQ(evaluator.evaluate("2525+4445/31662"), "2525.14038911");
    // Here the product 54453*5219 exceeds 41*686512, so the result is negative and is written in
    // full without an exponent.
    EXPECT_EQ(evaluator.evaluate("41*686512-54453*5219"), "-256043215");
}

TEST(FormulaDigits, ADrawShorterThanFiveCharactersDropsTheMissingLetters) {
    // D and E have no character: the formula becomes 12.
    EXPECT_EQ(formulaDigits("ABDE", "12", 4, true), "1203");
}

} // namespace
} // namespace ql
