#include "formula/block_formula.h"

#include "formula/formula_digits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ql {
namespace {

unsigned referenceBits(const std::string& formula, const std::string& draw, int count) {
    unsigned bits = 0;
    for (const char c : formulaDigits(formula, draw, count))
        bits |= 1u << (c - '0');
    return bits;
}

std::vector<block_kernel::Kernel> kernels() {
    std::vector<block_kernel::Kernel> found;
    for (const auto& [set, name] : block_kernel::kInstructionSets)
        if (const block_kernel::Kernel kernel = block_kernel::kernel(set))
            found.push_back(kernel);
    return found;
}

// Draws of every kind a block meets: random ones, all zeros and nines, repeated digits, and
// draws the blocks leave to the one-draw path.
DrawTable testDraws() {
    std::vector<std::string> draws{"00000", "99999", "12345", "11111", "90807",
                                   "10000", "12",    "1a345", "123456"};
    std::mt19937 random(20240315);
    while (draws.size() < 1000) {
        std::string draw(5, '0');
        for (char& c : draw)
            c = static_cast<char>('0' + random() % 10);
        draws.push_back(draw);
    }
    return DrawTable(draws);
}

// Each kernel gives exactly the codes of formulaDigits, for results of every form the text takes:
// wholes with and without trailing zeros, 0 and -0, plain fractions below and above 1, exponent
// forms large and small, exact halves of the thirteenth digit, tiny quotients, results too large
// or not finite (the one-draw path), "" from a division by about zero, comparisons, and formulas
// the blocks do not run at all.
TEST(BlockFormula, CodesOfEveryKernelAreFormulaDigits) {
    const std::vector<std::string> formulas{"ABCDE",
                                            "A-B",
                                            "A*0-0",
                                            "0*-A",
                                            "A/3",
                                            "A/7000",
                                            "AB/CDE00",
                                            "ABCDE*99999",
                                            "A*B*C*D*E*99999*99999*99999",
                                            "10000000000005*A",
                                            "1000000000000*A+5",
                                            "12345678901234*A/2",
                                            "E/99999999/99999999",
                                            "1/AB00000/CD000000/E0000000",
                                            "A/B",
                                            "A/B0+C",
                                            "A/0",
                                            "A-B<C",
                                            "A>=B*2",
                                            "2525-B/1",
                                            "999999999999999*999999999999999*999999999999999*AB",
                                            "A$B",
                                            "x+A",
                                            "AB+(C*D)-E/3"};
    const DrawTable table = testDraws();
    for (const block_kernel::Kernel kernel : kernels()) {
        BlockFormula formula(kernel);
        for (const std::string& text : formulas) {
            formula.assign(text);
            for (const int count : {0, 1, 3, 5, 10, 12})
                for (std::size_t first = 0; first < table.size(); first += BlockFormula::kBlockDraws) {
                    std::vector<int> draws;
                    for (std::size_t i = first; i < table.size() && draws.size() < BlockFormula::kBlockDraws;
                         ++i)
                        draws.push_back(static_cast<int>(i));
                    unsigned masks[BlockFormula::kBlockDraws];
                    formula.codeDigits(table, draws, count, masks);
                    for (std::size_t lane = 0; lane < draws.size(); ++lane) {
                        const std::string& draw = table.draw(static_cast<std::size_t>(draws[lane]));
                        ASSERT_EQ(masks[lane], referenceBits(text, draw, count))
                            << text << " " << draw << " " << count;
                    }
                }
            for (const char* draw : {"12345", "00000", "12"})
                EXPECT_EQ(formula.digits(draw, 5, true), formulaDigits(text, draw, 5, true)) << text;
        }
    }
}

// Blocks of any size up to a full one, and of draws in any order, as the replay asks for them.
TEST(BlockFormula, BlocksOfAnyDrawsInAnyOrder) {
    const DrawTable table = testDraws();
    BlockFormula formula;
    formula.assign("25BE+D445/C1662");
    ASSERT_TRUE(formula.blockRuns());
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<int> draws(1 + random() % BlockFormula::kBlockDraws);
        for (int& draw : draws)
            draw = static_cast<int>(random() % table.size());
        unsigned masks[BlockFormula::kBlockDraws];
        formula.codeDigits(table, draws, 5, masks);
        for (std::size_t lane = 0; lane < draws.size(); ++lane) {
            const std::string& draw = table.draw(static_cast<std::size_t>(draws[lane]));
            ASSERT_EQ(masks[lane], referenceBits("25BE+D445/C1662", draw, 5)) << draw;
        }
    }
}

} // namespace
} // namespace ql
