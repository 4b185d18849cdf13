/*
 * Holds one compiled formula and works out its codes for a single draw or for blocks of up to
 * kBlockDraws draws. assign stores the text, and compile builds a numeric program from the drawn
 * or searched shape or by tracing the text. Blocks run only when that program exists, a kernel was
 * found and block_kernel::runs accepts every step. Draws that are not five digits, and lanes the
 * kernel reports, take the one-draw path, which in turn falls back to a PreparedFormula built
 * lazily from the text. DrawTable reads each draw's digits once, so a block only points at them.
 */
#include "formula/block_formula.h"

#include "formula/formula_codes.h"

#include <bit>

namespace ql {

DrawTable::DrawTable(std::vector<std::string> draws) : m_draws(std::move(draws)) {
    // Every draw gets a digits slot, left at its default where the draw is not five digits, so any
    // lane may point at any draw.
    m_digits.assign(m_draws.size(), DrawDigits{});
    m_fiveDigits.resize(m_draws.size());
    for (std::size_t i = 0; i < m_draws.size(); ++i)
        m_fiveDigits[i] = m_draws[i].size() == 5 && readDrawDigits(m_draws[i], m_digits[i]);
}

BlockFormula::BlockFormula(block_kernel::Kernel kernel) : m_kernel(kernel) {}

void BlockFormula::assign(std::string_view formula) {
    m_text.assign(formula);
    compile(searchShape(m_text));
}

void BlockFormula::assign(const DrawnFormula& formula) {
    if (!formula.shaped) {
        assign(formula.text);
        return;
    }
    m_text.assign(formula.text);
    compile(searchShape(m_text, formula.shape));
}

void BlockFormula::compile(const std::optional<SearchShape>& shape) {
    // Dropping the general form here makes general() rebuild it from the new text on first use.
    m_general.reset();
    if (shape)
        m_numericShape = m_numeric.assign(*shape);
    else
        m_numericShape = traceFormula(m_text, m_traced) && m_numeric.assign(m_traced);
    // Block runs need all three: a numeric shape, a kernel, and steps the kernels cover.
    m_blockRuns = m_numericShape && m_kernel && block_kernel::runs(m_numeric);
}

const PreparedFormula& BlockFormula::general() const {
    // Built on the first call that needs it and then kept until the next assign.
    if (!m_general)
        m_general.emplace(m_text);
    return *m_general;
}

unsigned BlockFormula::codeDigits(std::string_view draw, int count) const {
    DrawDigits digits;
    if (!m_numericShape || !readDrawDigits(draw, digits))
        return general().codeDigits(draw, count);
    ValueDigitsBuffer buffer;
    return pickCodeDigits(m_numeric.resultDigits(digits.digit, buffer), draw, count);
}

std::string BlockFormula::digits(std::string_view draw, int count, bool keepOrder) const {
    DrawDigits digits;
    if (!m_numericShape || !readDrawDigits(draw, digits))
        return general().digits(draw, count, keepOrder);
    ValueDigitsBuffer buffer;
    return pickCodes(m_numeric.resultDigits(digits.digit, buffer), draw, count, keepOrder);
}

void BlockFormula::codeDigits(const DrawTable& table, std::span<const int> draws, int count,
                              unsigned* masks) const {
    const int lanes = static_cast<int>(draws.size());
    if (lanes == 0)
        return;
    std::uint32_t oneByOne = 0; // lanes for the one-draw path
    // A count of 0 or less never goes to the kernel; every lane then takes the one-draw path.
    if (count > 0 && m_blockRuns) {
        block_kernel::Input input;
        for (int lane = 0; lane < kBlockDraws; ++lane) {
            // Lanes past the end repeat the first draw.
            const auto draw = static_cast<std::size_t>(draws[lane < lanes ? lane : 0]);
            // Draws of another form keep their digits (or 0s) and take the one-draw path.
            oneByOne |= table.fiveDigits(draw) ? 0u : 1u << lane;
            input.draw[lane] = &table.digits(draw);
        }
        // The kernel takes 1 to 10 codes, so a larger count is capped at 10.
        oneByOne |= m_kernel(m_numeric, input, count < 10 ? count : 10, masks);
        // The mask keeps only real lanes, so that 3 draws give 0b111; the test for 32 avoids
        // shifting by the full width.
        oneByOne &= lanes >= 32 ? ~0u : (1u << lanes) - 1;
    } else {
        oneByOne = lanes >= 32 ? ~0u : (1u << lanes) - 1;
    }
    // Each pass clears the lowest set bit: 0b0101 redoes lanes 0 and then 2.
    for (; oneByOne != 0; oneByOne &= oneByOne - 1) {
        const int lane = std::countr_zero(oneByOne);
        masks[lane] = codeDigits(table.draw(static_cast<std::size_t>(draws[lane])), count);
    }
}

} // namespace ql
