// Arbitrary bytes as an expression (evaluate, format, normalize) and as a formula (formulaDigits).
// Besides crashes, hangs and leaks it stops on a broken promise of the evaluator's contract.

#include "formula/expression_evaluator.h"
#include "formula/formula_digits.h"

#include "fuzz_require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using ql::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    ql::ExpressionEvaluator evaluator;
    const std::string value = evaluator.evaluate(input);
    const std::string error = evaluator.errorMessage("", false);
    // Only a hook could raise the operand error, and this evaluator's hook does nothing.
    require(error.empty() || error == ql::kExpressionError);
    require(error.empty() || value.empty());
    // The first byte also picks which of the paired operations runs, to keep each run short.
    const std::uint8_t choice = size > 0 ? data[0] : 0;
    if (choice & 0x80)
        evaluator.normalize(input);
    else
        evaluator.format(input);
    const std::unique_ptr<ql::ExpressionEvaluator> copy = evaluator.clone();
    require(copy->errorMessage("", false) == error);
    evaluator.destroy();

    // The low bits pick the count, the next five bytes (when present) are the draw.
    const int count = static_cast<int>(choice % 16) - 2;
    const bool keepOrder = (choice & 0x40) != 0;
    const std::string_view draw = size > 6 ? input.substr(1, 5) : std::string_view("12345");
    const std::string_view formula = size > 6 ? input.substr(6) : input;
    const std::string codes = ql::formulaDigits(formula, draw, count, keepOrder);
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    // "0123456789" ends the pool, so at least min(count, 10) codes always come back.
    require(codes.size() <= wanted && codes.size() >= std::min<std::size_t>(wanted, 10));
    if (!keepOrder) {
        for (std::size_t i = 0; i < codes.size(); ++i) {
            require(codes[i] >= '0' && codes[i] <= '9');
            require(i == 0 || codes[i - 1] <= codes[i]);
        }
    }
    return 0;
}
