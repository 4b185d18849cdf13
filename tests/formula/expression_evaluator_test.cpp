/*
 * Tests of ExpressionEvaluator. evaluate reduces a text round by round and writes each step back
 * as text. tokenize, prepare, format, the operand stack, the error text and the call hook are each
 * checked on their own.
 */
#include "formula/expression_evaluator.h"

#include <gtest/gtest.h>

#include <string>

namespace ql {
namespace {

struct EvalCase {
    const char* expression;
    const char* expected;
    std::string_view error = "";
};

// All cases share one evaluator, so each case also checks that the error left by the case before
// it was cleared.
void expectEvaluations(const std::vector<EvalCase>& cases) {
    ExpressionEvaluator evaluator;
    for (const EvalCase& c : cases) {
        EXPECT_EQ(evaluator.evaluate(c.expression), c.expected) << c.expression;
        EXPECT_EQ(evaluator.errorMessage("", false), c.error) << c.expression;
    }
}

// With no operator to apply, the text comes back unchanged even when it is not a valid number.
// Quotes are stripped, and brackets around a lone value are removed.
TEST(Evaluate, LiteralsComeBackAsWritten) {
    expectEvaluations({
        {"", ""},
        {"007", "007"},
        {"1.50", "1.50"},
        {"1e3", "1e3"},
        {"1.5.2", "1.5.2"},
        {"12ab", "12ab"},
        {"\"abc\"", "abc"},
        {"\"ab", "ab"}, // an unterminated literal runs to the end
        {"((2))", "2"},
    });
}

// Numeric operands read their leading number, so 12ab counts as 12 and a quoted x counts as 0.
// Results print with %.13g, which gives three-digit exponents such as e+014.
TEST(Evaluate, ArithmeticWritesEveryStepBackAsText) {
    expectEvaluations({
        {"3*1e3", "3000"},
        {"2+3*4", "14"},
        {"10-4-3", "3"},
        {"5--3", "8"},
        {"-2*3", "-6"},
        {"2*-3", "-6"},
        {"-(2+3)", "-5"},
        {"2-(1)", "1"},
        {"(1+2)*3", "9"},
        {"[1+2]*3", "9"},
        {"{1+2}*3", "9"},
        {"7/2", "3.5"},
        {"7\\2", "3"},
        {"-7\\2", "-3"},
        {"7%3", "1"},
        {"-7%3", "-1"},
        {"7%-3", "1"},
        {"7.5%2", "1.5"},
        {"1/3", "0.3333333333333"},
        {"1/3*3", "0.9999999999999"}, // the quotient was already cut to 13 digits
        {"0.1+0.2", "0.3"},
        {"99999*99999*99999", "9.999700003e+014"},
        {"1e3*1e17", "1e+020"},
        {"1.5.2+1", "2.5"},
        {"12ab+1", "13"},
        {"\"x\"*2", "0"},
    });
}

// Whole-number division truncates towards zero, so -7\2 is -3 and 1\-167 is 0.
TEST(Evaluate, WholeNumberDivisionGivesAWholeNumber) {
    expectEvaluations({
        {"1\\-167", "0"}, // never "-0"
        {"(1\\-167)==0", "1"},
        {"-1\\167", "0"},
        {"-7\\7", "-1"},
        {"-0%5", "-0"}, // the remainder keeps the sign of the dividend
        {"-7%7", "0"},
        {"0*-1", "-0"}, // products and quotients keep the sign %.13g writes
        {"-0/5", "-0"},
        {"-0%-5", "0"},
    });
}

// A divisor of about zero makes that step empty, and an empty operand then counts as zero, so
// 1/0+5 gives 5. A divisor of 0.0000001 already counts as zero, while 0.0000002 does not.
TEST(Evaluate, DivisionByAboutZeroLeavesAnEmptyResultWithoutError) {
    expectEvaluations({
        {"1/0", ""},
        {"1/0+5", "5"},
        {"7\\0", ""},
        {"7%0", ""},
        {"1/0.0000001", ""},
        {"1/-0.0000001", ""},
        {"1/0.0000002", "5000000"},
    });
}

// Ordering comparisons treat numbers within a small tolerance as equal, so 1<=1.00000005 and
// 1>=1.00000005 both hold. == compares texts, so 1==1.0 is 0. && and || apply left to right at one
// level, so 1||0&&0 is (1||0)&&0.
TEST(Evaluate, ComparisonsAndLogic) {
    expectEvaluations({
        {"2>1", "1"},
        {"1.00000001>1", "0"},
        {"1.0000002>1", "1"},
        {"1==1.0", "0"},
        {"1==1", "1"},
        {"1!=2", "1"},
        {"1<=1.00000005", "1"},
        {"1>=1.00000005", "1"},
        {"1<1.00000005", "0"},
        {"3>2>1", "0"}, // left to right: (3>2)>1
        {"!0", "1"},
        {"!2", "0"},
        {"!-1", "0"},
        {"!\"0\"", "1"},
        {"1&&0||1", "1"},
        {"1||0&&0", "0"},
        {"2&&1", "0"}, // logic compares texts with "1"
        {"\"ab\"$\"cd\"", "abcd"},
        {"\"abc\"?=\"ab\"", "1"},
        {"\"abc\"?=\"b\"", "0"},
        {"\"abc\"?=\"\"", "1"},
        {"1+2$3", "33"},
        {"\"a\"==\"a\"", "1"},
    });
}

// Unknown names read as empty text, so x+1 is 1. Calls and top-level assignment give empty text
// without an error unless a hook sets a result.
TEST(Evaluate, NamesCallsAndTopLevelAssignmentAreEmptyWithoutError) {
    expectEvaluations({
        {"x+1", "1"},
        {"X", ""},
        {"max(1,2)", ""},
        {"max(1,min(2,3))", ""},
        {"f()", ""},
        {"f(,)", ""},
        {"a=5", ""},
        {"1+1=2", ""}, // reduced to one value, "=" and a value before the round that checks for "="
    });
}

// A text that no round can bring to one value ends empty, with kExpressionError set.
TEST(Evaluate, IrreducibleExpressionsReportTheExpressionError) {
    const std::string_view e = kExpressionError;
    expectEvaluations({
        {"1+", "", e},
        {"+1", "", e},
        {"1|2", "", e},
        {"1?2", "", e},
        {".5", "", e},
        {"1=2=3", "", e},
        {"()", "", e},
        {"(1+2", "", e},
        {"1+(", "", e},
        {"1,2", "", e},
        {"1)", "", e},
        {"\"a\"\"b\"", "", e},
        {"!!0", "", e}, // "!" takes the second "!" as its operand
    });
}

// Outside quotes, blanks and tabs are dropped and full-width digits, operators, brackets and full
// stops become plain ones, so 1 2 reads 12. Inside quotes the text is kept, and curly quotes act
// as plain ones.
TEST(Evaluate, BlanksTabsAndFullWidthFormsAreCleanedOutsideQuotes) {
    expectEvaluations({
        {"1 2", "12"},
        {"1 + 2", "3"},
        {"1\t+\t2", "3"},
        {"１＋２", "3"},
        {"\xE3\x80\x80"
         "３。５＊２",
         "7"},
        {"［１＋２］＊３", "9"},
        {"\" a b \"$1", " a b 1"},
        {"\"１\"$1", "１1"},
        {"“ab”$“cd”", "abcd"},
    });
}

TEST(Evaluate, ReadingsOfTheRoundRules) {
    // A list whose group ends at position 1 returns that token's text as it stands.
    expectEvaluations({
        {")", ")"},
        {"(", "("},
        {"max(", "max"},
        {"1e+3", "4"}, // "+" ends the number literal 1e, which reads as 1
    });
}

// Each round costs time in proportion to its own group, so very long texts evaluate at once.
TEST(Evaluate, LongTextsEvaluateInLinearTime) {
    std::string sum;
    for (int i = 0; i < 40000; ++i)
        sum += "1+";
    sum += "1";
    std::string nested;
    for (int i = 0; i < 30000; ++i)
        nested += "(1+";
    nested += "1" + std::string(30000, ')');
    std::string calls;
    for (int i = 0; i < 20000; ++i)
        calls += "f(";
    calls += "1" + std::string(20000, ')');
    expectEvaluations({
        {sum.c_str(), "40001"},
        {nested.c_str(), "30001"},
        {std::string(100000, '(').c_str(), "("}, // one bracket removed per round, the last returned
        {calls.c_str(), ""},
        {(std::string(50000, '!') + "0").c_str(), "", kExpressionError},
    });
}

TEST(Evaluate, EvaluationClearsTheErrorOfThePreviousOne) {
    ExpressionEvaluator evaluator;
    EXPECT_EQ(evaluator.evaluate("1+"), "");
    EXPECT_EQ(evaluator.errorMessage("", false), kExpressionError);
    EXPECT_EQ(evaluator.evaluate("1+1"), "2");
    EXPECT_EQ(evaluator.errorMessage("", false), "");
}

// dumpTokens lists each token as its position, its kind number and its text. The cases show 1 for
// values, 2 for operators, 3 for names and 4 for calls, with square and curly brackets written as
// round ones. An empty value appears where an operand is missing next to a bracket or comma.
TEST(Tokenize, CutsTheTextIntoKindsAndSpellings) {
    const struct {
        const char* text;
        const char* listing;
    } cases[] = {
        {"2+", "[1]1= 2   [2]2= +   "},
        {"", "[1]1=    "},
        {"1>=2", "[1]1= 1   [2]2= >=   [3]1= 2   "},
        {"1>==2", "[1]1= 1   [2]2= ==   [3]1= 2   "},
        {"a||b&&c", "[1]3= a   [2]2= ||   [3]3= b   [4]2= &&   [5]3= c   "},
        {"1!=2?=3", "[1]1= 1   [2]2= !=   [3]1= 2   [4]2= ?=   [5]1= 3   "},
        {"max(a,\"s\")", "[1]4= max   [2]3= a   [3]2= ,   [4]1= s   [5]2= )   "},
        {"f[,1]", "[1]4= f   [2]1=    [3]2= ,   [4]1= 1   [5]2= )   "},
        {"{1,}", "[1]2= (   [2]1= 1   [3]2= ,   [4]1=    [5]2= )   "},
        {"1,,2", "[1]1= 1   [2]2= ,   [3]1=    [4]2= ,   [5]1= 2   "},
        {"x.y", "[1]3= x   [2]2= .   [3]3= y   "},
        {"1.5.2e3x", "[1]1= 1.5.2e3x   "},
        {"1e+3", "[1]1= 1e   [2]2= +   [3]1= 3   "},
        {"\"a+b\"-\"c", "[1]1= a+b   [2]2= -   [3]1= c   "},
        {"(-\"x\"", "[1]2= (   [2]2= -   [3]1= x   "},
        {"中+1", "[1]3= 中   [2]2= +   [3]1= 1   "},
    };
    ExpressionEvaluator evaluator;
    for (const auto& c : cases) {
        // The list starts non-empty, so each listing also shows that tokenize replaces the tokens
        // already there.
        TokenList tokens{{TokenKind::Name, "left over"}};
        evaluator.tokenize(c.text, tokens);
        EXPECT_EQ(evaluator.dumpTokens(tokens), c.listing) << c.text;
    }
}

// prepare cleans the text the way evaluate does. It closes a literal left open and drops a lone
// quote at the end.
TEST(Prepare, CleansOutsideQuotesAndClosesAnOpenLiteral) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"  １ ＋ ２\t", "1+2"},
        {"\xE3\x80\x80\xE3\x80\x80"
         "1",
         "1"},
        {"1。5", "1.5"},
        {"\"a b\" + 1", "\"a b\"+1"},
        {"\"ab", "\"ab\""},
        {"\"\"", "\"\""},
        {"1+\"", "1+"},
        {"“x y”", "\"x y\""},
        {"\"ｘ\"＋ｘ", "\"ｘ\"+x"},
    };
    ExpressionEvaluator evaluator;
    for (const auto& c : cases)
        EXPECT_EQ(evaluator.prepare(c.text, false), c.expected) << c.text;
}

// format rebuilds the text from its tokens with spaces around binary operators and writes brackets
// as round ones. It quotes values that isNotPlainNumber rejects, so 1e3 and the empty text come
// out quoted.
TEST(Format, RebuildsASpacedText) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a+b*(c-1)", "a + b * (c - 1)"},
        {"max(1,2)", "max (1, 2)"},
        {"-2*3", "-2 * 3"},
        {"2*-3", "2 * -3"},
        {"[1]", "(1)"},
        {"a>=b", "a >= b"},
        {"x.y", "x.y"},
        {"\"ab\"$1.50", "\"ab\" $ 1.50"},
        {"1e3+.5", "\"1e3\" + .5"}, // the "." is an operator of its own
        {"f(-1)", "f ( - 1)"},      // the "-" follows the Call token, not an operator
        {"", "\"\""},
    };
    ExpressionEvaluator evaluator;
    for (const auto& c : cases)
        EXPECT_EQ(evaluator.format(c.text), c.expected) << c.text;
    // normalize cleans and spaces the text in one call; prepare with true also spaces the text it
    // has cleaned.
    EXPECT_EQ(evaluator.normalize(" 1 ＋ ２*x "), "1 + 2 * x");
    EXPECT_EQ(evaluator.prepare("1+\"a\"", true), "1 + \"a\"");
}

// Plain means digits with points only between them. An empty text, a sign, an exponent or a point
// at either end is not plain.
TEST(IsNotPlainNumber, OnlyDigitsAndInnerPointsArePlain) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"", true},   {"12", false}, {"1.5", false}, {"1.2.3", false}, {".5", true},
        {"5.", true}, {"1e3", true}, {"-1", true},   {"a", true},      {"0", false},
    };
    ExpressionEvaluator evaluator;
    for (const auto& c : cases)
        EXPECT_EQ(evaluator.isNotPlainNumber(c.text), c.expected) << c.text;
}

// Operands are numbered from 1. An index outside 1 to operandCount gives empty text and sets
// kOperandOutOfRange.
TEST(Operands, OutOfRangeSetsTheOperandErrorAndGivesEmptyText) {
    ExpressionEvaluator evaluator;
    EXPECT_EQ(evaluator.clearOperands(), "");
    const Token pushed = evaluator.pushOperand({TokenKind::Value, "7"});
    EXPECT_EQ(pushed, (Token{TokenKind::Value, "7"}));
    EXPECT_EQ(evaluator.operandCount(), 1);
    EXPECT_EQ(evaluator.operand(1), "7");
    EXPECT_EQ(evaluator.errorMessage("", false), "");
    for (int n : {0, 2, -1}) {
        evaluator.errorMessage("", true);
        EXPECT_EQ(evaluator.operand(n), "") << n;
        EXPECT_EQ(evaluator.errorMessage("", false), kOperandOutOfRange) << n;
    }
}

// && reads its second operand only when the first is 1, and || only when the first is 0. The error
// after the call shows whether that read happened.
TEST(Operands, LogicReadsTheSecondOperandOnlyWhenNeeded) {
    const struct {
        const char* op;
        const char* first;
        bool readsSecond;
    } cases[] = {{"&&", "0", false}, {"&&", "1", true}, {"||", "1", false}, {"||", "0", true}};
    for (const auto& c : cases) {
        ExpressionEvaluator evaluator;
        evaluator.clearOperands();
        evaluator.pushOperand({TokenKind::Value, c.first});
        evaluator.applyOperator(c.op); // only one operand: reading the second is out of range
        EXPECT_EQ(evaluator.errorMessage("", false).empty(), !c.readsSecond) << c.op << c.first;
    }
}

// With false the message is only read; with true it is replaced and the new text is returned.
TEST(ErrorMessage, ReplacesOnlyWhenAsked) {
    ExpressionEvaluator evaluator;
    EXPECT_EQ(evaluator.errorMessage("x", true), "x");
    EXPECT_EQ(evaluator.errorMessage("y", false), "x");
}

// Clearing the copy's operands and changing its error afterwards must leave the original's
// operands and error as they were.
TEST(Lifecycle, CloneCopiesEveryFieldDeeply) {
    ExpressionEvaluator original;
    original.pushOperand({TokenKind::Value, "1"});
    original.pushOperand({TokenKind::Name, "n"});
    original.errorMessage("pending", true);
    const std::unique_ptr<ExpressionEvaluator> copy = original.clone();
    EXPECT_EQ(copy->operandCount(), 2);
    EXPECT_EQ(copy->operand(2), "n");
    EXPECT_EQ(copy->errorMessage("", false), "pending");

    copy->clearOperands();
    copy->errorMessage("changed", true);
    EXPECT_EQ(original.operandCount(), 2);
    EXPECT_EQ(original.errorMessage("", false), "pending");
    // The copied plus token still folds a binary minus.
    EXPECT_EQ(copy->evaluate("5-7"), "-2");
}

// After destroy the evaluator holds no operands and no error. The test calls init before it
// evaluates again.
TEST(Lifecycle, DestroyReleasesTheFields) {
    ExpressionEvaluator evaluator;
    evaluator.pushOperand({TokenKind::Value, "1"});
    evaluator.errorMessage("pending", true);
    evaluator.destroy();
    EXPECT_EQ(evaluator.operandCount(), 0);
    EXPECT_EQ(evaluator.errorMessage("", false), "");
    evaluator.init();
    EXPECT_EQ(evaluator.evaluate("5-7"), "-2");
}

// A hook that knows a few names: what an extension of the evaluator would do.
class HookedEvaluator : public ExpressionEvaluator {
  public:
    // The hook receives the call's name, with its arguments as operands 1 to operandCount.
    // setResult gives the value the call reduces to.
    void callHook(std::string_view name) override {
        if (name == "sum") {
            double total = 0;
            for (int n = 1; n <= operandCount(); ++n)
                total += std::stod(operand(n));
            setResult(std::to_string(static_cast<int>(total)));
        } else if (name == "pi") {
            setResult("3.14");
        } else if (name == "=") {
            // A top-level assignment reaches the hook under the name "=", with the left side as
            // operand 1 and the right side as operand 2.
            setResult(operand(1) + ":=" + operand(2));
        } else if (name == "bad") {
            // Reading a third operand of a one-argument call raises the out-of-range error.
            operand(3);
        }
    }
};

// Names arrive lower-cased, so SUM and Pi both match. sum(4)+sum(5,5) is 4+10=14, and x=5 gives
// :=5 because the unknown name x is empty text.
TEST(CallHook, ReceivesLowerCasedNamesWithTheirArguments) {
    HookedEvaluator evaluator;
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"SUM(1,2,3)", "6"}, {"sum(1,-2)", "-1"},       {"Pi*2", "6.28"},
        {"1=5", "1:=5"},     {"sum(4)+sum(5,5)", "14"}, {"x=5", ":=5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluator.evaluate(c.expression), c.expected) << c.expression;

    // An operand error inside a hook leaves the whole evaluation empty.
    EXPECT_EQ(evaluator.evaluate("bad(1)+1"), "");
    EXPECT_EQ(evaluator.errorMessage("", false), kOperandOutOfRange);
}

} // namespace
} // namespace ql
