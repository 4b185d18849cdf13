/*
 * Runs the evaluator, formulaDigits and randomFormula from two threads at once, and counts each
 * answer that differs from the fixed expected ones.
 */
#include "formula/expression_evaluator.h"
#include "formula/formula_digits.h"
#include "formula/random_formula.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ql {
namespace {

struct Expected {
    const char* formula;
    const char* draw;
    const char* value;
    const char* codes;
};

constexpr Expected kCases[] = {
    {"25BE+D445/C1662", "12345", "2525.14038911", "01245"},
    {"41*686E1B-5D4EC*E2A9", "12345", "-256043215", "02456"},
    {"A*B*C*D*E*99999*99999*99999", "98765", "1.511954640453e+019", "14569"},
    {"ABCDE", "11111", "11111", "01234"},
};

// Two threads evaluate at once, each with its own evaluators and random source; every answer
// must match the one-thread answer.
TEST(Concurrency, TwoThreadsEvaluateAtOnce) {
    // The atomic counter lets both threads record faults without a lock.
    std::atomic<int> faults{0};
    const auto work = [&faults](int salt) {
        ExpressionEvaluator evaluator;
        for (int round = 0; round < 3000; ++round) {
            // The salt offsets the two threads, so in any round they work on different cases.
            const Expected& c = kCases[static_cast<std::size_t>((round + salt) % 4)];
            std::string expression = c.formula;
            // Letters A to E become the draw's digits by position, so 25BE+D445/C1662 with 12345
            // reads 2525+4445/31662.
            for (char& ch : expression)
                if (ch >= 'A' && ch <= 'E')
                    ch = c.draw[ch - 'A'];
            if (evaluator.evaluate(expression) != c.value || formulaDigits(c.formula, c.draw, 5) != c.codes)
                ++faults;
            // A generated formula shorter than five characters counts as a fault.
            if (randomFormula().size() < 5)
                ++faults;
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(faults.load(), 0);
}

} // namespace
} // namespace ql
