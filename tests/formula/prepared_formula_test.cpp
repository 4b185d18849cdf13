#include "formula/prepared_formula.h"

#include "formula/expression_evaluator.h"
#include "formula/formula_digits.h"

#include "worked_digit_examples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql {
namespace {

struct ValueCase {
    const char* formula;
    const char* draw;
    const char* value;
    std::string_view error = "";
};

// The compiled path gives the evaluator's own result text and error text.
TEST(PreparedFormula, ValuesAreTheEvaluatorsTexts) {
    const std::string_view e = kExpressionError;
    const std::vector<ValueCase> cases{
        {"25BE+D445/C1662", "12345", "2525.14038911"},
        {"41*686E1B-5D4EC*E2A9", "12345", "-256043215"},
        {"A*B*C*D*E*99999*99999*99999", "98765", "1.511954640453e+019"},
        {"ABCDE", "01234", "01234"}, // a literal is returned as written
        {"0A", "90000", "09"},
        {"A/0", "12345", ""},
        {"A/0+5", "12345", "5"},
        {"A\\-167", "12345", "0"},
        {"(A\\-167)==0", "12345", "1"},
        {"-A%5", "02345", "-0"},
        {"A*-1", "02345", "-0"},
        {"A==1", "12345", "1"},
        {"AB==12.0", "12345", "0"}, // texts are compared, not numbers
        {"A<B", "12345", "1"},
        {"A>=B+0.00000001", "22345", "1"},
        {"!A", "02345", "1"},
        {"!AB", "02345", "0"},
        {"A&&B||C", "11345", "1"},
        {"A&&B||C", "10345", "0"},
        {"A$B$C", "12345", "123"},
        {"AB?=A", "12345", "1"},
        {"x+A", "12345", "1"},
        {"xa(1)", "12345", ""},
        {"xa(", "92345", "x9"},
        {"xa(*2)", "92345", "", e}, // the call name is read as 0; the bracket is left over
        {"(", "12345", "("},
        {")", "12345", ")"},
        {"A+", "12345", "", e},
        {"A B", "12345", "12"}, // blanks go before tokenizing: the text evaluator's path
        {"5--A", "32345", "8"},
        {"A--B", "32345", "5"},
        {"2*(---A)", "12345", "", e},
        {"1e3", "12345", "153"}, // "e" stands for the draw's fifth digit too
        {"A1.5B", "12345", "11.52"},
        {"A.B+1", "12345", "2.2"},
        {"1/AB", "03000", "0.3333333333333"},
        {"1/ABCDE/ABCDE", "99999", "1.0000200003e-010"},
        {"AB*CD*EA*BC*DE*AB*CD*EA*BC*DE", "98765", "6.175165161346e+018"},
    };
    // A literal too long for a double reads as infinity; the text "inf" reads as 0 again.
    const std::string huge = "1" + std::string(400, '0');
    const std::string hugeTimesA = huge + "*A";
    const std::string backToZero = huge + "*A-" + huge + "*A";
    std::vector<ValueCase> all = cases;
    all.push_back({hugeTimesA.c_str(), "12345", "inf"});
    all.push_back({backToZero.c_str(), "12345", "0"});
    for (const ValueCase& c : all) {
        ExpressionEvaluator evaluator;
        const std::string literal = evaluator.evaluate(formulaWithDraw(c.formula, c.draw));
        EXPECT_EQ(literal, c.value) << c.formula << " (the evaluator itself)";
        EXPECT_EQ(evaluator.errorMessage("", false), c.error) << c.formula;
        for (const FormulaPath path : {FormulaPath::Compiled, FormulaPath::Literal}) {
            const PreparedFormula formula(c.formula, path);
            std::string error = "unset";
            EXPECT_EQ(formula.value(c.draw, &error), c.value) << c.formula;
            EXPECT_EQ(error, c.error) << c.formula;
        }
    }
}

TEST(PreparedFormula, CompilesPlainFormulasOnly) {
    const struct {
        const char* formula;
        bool compiled;
    } cases[] = {
        {"25BE+D445/C1662", true}, {"(A+B)*C", true},  {"", true},
        {"A==\"1\"", false},       {"A + B", false},   {"Ａ+B", false},
        {"A\t+B", false},          {"max(A,B)", true}, {"A\x01", false}, // the compiler's own marker byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreparedFormula(c.formula).compiled(), c.compiled) << c.formula;
    EXPECT_FALSE(PreparedFormula("A+B", FormulaPath::Literal).compiled());
}

// Formulas of runs joined by single operators share the steps traced for their operators; each
// still gets its own literals, however long its runs and wherever its letters stand.
TEST(PreparedFormula, FormulasOfOneOperatorSequenceKeepTheirOwnLiterals) {
    const std::vector<std::string> formulas{
        "1+1*1-1/1",     "ABCDE+0*E-1/2", "012+E*ab-9/C",     "123456789012345+A*B-C/D",
        "99999+9*9-9/0", "1/3+0*0-0/7",   "1234567890123456+A*B-C/D", // a run too long to share
        "A+B+C+D+E+1+2", // more operators than are shared
    };
    for (const std::string& text : formulas) {
        const PreparedFormula formula(text);
        ASSERT_TRUE(formula.compiled()) << text;
        for (const char* draw : {"12345", "90807", "00000"}) {
            ExpressionEvaluator evaluator;
            EXPECT_EQ(formula.value(draw), evaluator.evaluate(formulaWithDraw(text, draw))) << text << " " << draw;
            EXPECT_EQ(formula.digits(draw, 5), formulaDigits(text, draw, 5)) << text << " " << draw;
        }
    }
}

// Draws the letters cannot all become digits of go through the text evaluator.
TEST(PreparedFormula, UnusualDrawsTakeTheTextEvaluator) {
    const PreparedFormula formula("ABDE+1");
    ASSERT_TRUE(formula.compiled());
    for (const char* draw : {"12", "", "1a345", "12345678", "١٢٣٤٥"})
        for (const int count : {3, 5, 12})
            for (const bool keepOrder : {false, true})
                EXPECT_EQ(formula.digits(draw, count, keepOrder),
                          formulaDigits("ABDE+1", draw, count, keepOrder))
                    << draw << " " << count;
    EXPECT_EQ(formula.value("12"), "13");
}

TEST(PreparedFormula, DigitsOfTheWorkedExamples) {
    for (const auto& c : testing::kWorkedDigitExamples)
        for (const FormulaPath path : {FormulaPath::Compiled, FormulaPath::Literal}) {
            const PreparedFormula formula(c.formula, path);
            EXPECT_EQ(formula.digits(c.draw, c.count), c.sorted) << c.formula;
            EXPECT_EQ(formula.digits(c.draw, c.count, true), c.kept) << c.formula;
        }
    // "inf" takes part like digits, "-inf" without its minus; the letters count as 0 when sorting.
    const std::string huge = "1" + std::string(400, '0');
    for (const std::string& text : {huge + "*A", huge + "*-A", "-" + huge}) {
        const PreparedFormula infinite(text);
        ASSERT_TRUE(infinite.compiled()) << text;
        EXPECT_EQ(infinite.digits("12345", 4, true), "inf1") << text;
        EXPECT_EQ(infinite.digits("12345", 4), "0001") << text;
        EXPECT_EQ(infinite.codeDigits("12345", 4), 0b11u) << text;
    }
    // Not a number keeps one "n".
    const PreparedFormula notANumber(huge + "*0");
    EXPECT_EQ(notANumber.value("12345"), "nan");
    EXPECT_EQ(notANumber.digits("12345", 4, true), "na12");
}

} // namespace
} // namespace ql
