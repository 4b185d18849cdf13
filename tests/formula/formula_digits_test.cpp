#include "formula/formula_digits.h"

#include "formula/expression_evaluator.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(FormulaDigits, WorkedExamples) {
    const struct {
        const char* formula;
        const char* draw;
        int count;
        const char* sorted;
        const char* kept;
    } cases[] = {
        {"ABCDE", "12345", 5, "12345", "12345"},
        {"ABCDE", "11111", 5, "01234", "10234"},
        {"ABCDE2222", "12345", 5, "12345", "12345"},
        {"25BE+D445/C1662", "12345", 5, "01245", "25140"},
        {"41*686E1B-5D4EC*E2A9", "12345", 5, "02456", "25604"},
        {"41*686E1B-5D4EC*E2A9", "12345", 3, "256", "256"},
        {"A/3", "12345", 3, "013", "031"},
        // Every product goes through its 13-digit text: 1.511954640453e+019.
        {"A*B*C*D*E*99999*99999*99999", "98765", 7, "0134569", "1594603"},
        {"abcde", "12345", 5, "12345", "12345"},
        {"aBcDe", "54321", 5, "12345", "54321"},
        {"ABCDE", "12345", 0, "", ""},
        {"ABCDE", "12345", -3, "", ""},
        {"ABCDE", "12345", 20, "0123456789", "1234506789"},
        // Failures contribute nothing: the codes come from the draw and 0..9.
        {"A+", "12345", 5, "12345", "12345"},
        {"A/0", "12345", 5, "12345", "12345"},
        {"", "12345", 5, "12345", "12345"},
        // The exponent's letter and signs are dropped, its digits stay: 1e-008 leaves 1008.
        {"A/100000000", "12345", 5, "01238", "10823"},
        {"0-A", "12345", 2, "12", "12"},
        // A string result takes part like digits; a non-digit counts as 0 when sorting.
        {"\"x\"$A", "12345", 3, "012", "x12"},
        {"\"7x\"", "12345", 4, "0127", "7x12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formulaDigits(c.formula, c.draw, c.count), c.sorted) << c.formula << " " << c.draw;
        EXPECT_EQ(formulaDigits(c.formula, c.draw, c.count, true), c.kept) << c.formula << " " << c.draw;
    }
}

TEST(FormulaDigits, TheProductExampleIsTheTextRoundTripValue) {
    ExpressionEvaluator evaluator;
    EXPECT_EQ(evaluator.evaluate("15120*99999"), "1511984880");
    EXPECT_EQ(evaluator.evaluate("15120*99999*99999"), "1.511969760151e+014");
    EXPECT_EQ(evaluator.evaluate("9*8*7*6*5*99999*99999*99999"), "1.511954640453e+019");
    EXPECT_EQ(evaluator.evaluate("2525+4445/31662"), "2525.14038911");
    EXPECT_EQ(evaluator.evaluate("41*686512-54453*5219"), "-256043215");
}

TEST(FormulaDigits, ADrawShorterThanFiveCharactersDropsTheMissingLetters) {
    // D and E have no character: the formula becomes 12.
    EXPECT_EQ(formulaDigits("ABDE", "12", 4, true), "1203");
}

} // namespace
} // namespace ql
