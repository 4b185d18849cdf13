// The compiled paths against the text evaluator on fuzzed formulas: the input is either the bytes of
// an expression or the choices of the random formula generator, then evaluated over draws taken
// from the input, one at a time and as a block on every block kernel the processor runs. Any
// difference in value, error text or codes stops the run.

#include "formula/block_formula.h"
#include "formula/expression_evaluator.h"
#include "formula/formula_digits.h"
#include "formula/prepared_formula.h"
#include "formula/random_formula.h"

#include "fuzz_require.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ql::fuzz::require;

// The generator's outputs read from the input, so the fuzzer steers the random formula's shape.
class InputGenerator final : public ql::SeededGenerator {
  public:
    explicit InputGenerator(std::string_view bytes) : m_bytes(bytes) {}
    void seed(std::uint32_t) override {}
    std::uint32_t next() override {
        if (m_bytes.empty())
            return 0;
        const auto value = static_cast<unsigned char>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return value;
    }

  private:
    std::string_view m_bytes;
};

constexpr std::size_t kDraws = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.size() < 1 + 5 * kDraws)
        return 0;
    const auto mode = static_cast<unsigned char>(input[0]);
    std::vector<std::string> draws;
    for (std::size_t d = 0; d < kDraws; ++d) {
        std::string draw(input.substr(1 + 5 * d, 5));
        // Mostly digits; the high bit of the mode keeps the first draw's bytes as they are.
        if (!(d == 0 && (mode & 0x80)))
            for (char& c : draw)
                c = static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
        draws.push_back(std::move(draw));
    }
    const std::string_view rest = input.substr(1 + 5 * kDraws);

    std::string formula;
    if (mode & 1) {
        ql::RandomFormulaSource source([] { return 0u; }, std::make_unique<InputGenerator>(rest));
        formula = source.randomFormula();
    } else {
        formula = rest;
    }

    const ql::PreparedFormula prepared(formula);
    const ql::DrawTable table(draws);
    const int blockCount = static_cast<int>(mode >> 1) % 12;
    const int lanes[kDraws] = {0, 1, 2, 3};
    for (const auto& [set, name] : ql::block_kernel::kInstructionSets) {
        const ql::block_kernel::Kernel kernel = ql::block_kernel::kernel(set);
        if (!kernel)
            continue;
        ql::BlockFormula block(kernel);
        block.assign(formula);
        unsigned masks[ql::BlockFormula::kBlockDraws];
        block.codeDigits(table, lanes, blockCount, masks);
        for (std::size_t d = 0; d < draws.size(); ++d)
            require(masks[d] == prepared.codeDigits(draws[d], blockCount));
    }
    for (std::size_t d = 0; d < draws.size(); ++d) {
        const std::string& draw = draws[d];
        ql::ExpressionEvaluator evaluator;
        const std::string value = evaluator.evaluate(ql::formulaWithDraw(formula, draw));
        std::string error;
        require(prepared.value(draw, &error) == value);
        require(error == evaluator.errorMessage("", false));
        const int count = static_cast<int>((mode >> 1) % 12 + d) % 12;
        const bool keepOrder = ((mode >> 5) + d) % 2 == 1;
        require(prepared.digits(draw, count, keepOrder) ==
                ql::formulaDigits(formula, draw, count, keepOrder));
    }
    return 0;
}
