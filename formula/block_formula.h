#pragma once
// A formula run over blocks of draws at once, the search's path: each step of the formula's
// numeric program runs over a whole block of draws before the next (block_kernel.h), so a step's
// dispatch is paid once a block and the roundings of different draws overlap instead of waiting
// on each other. Lanes the block cannot finish exactly, formulas of another shape and draws other
// than five digits take the one-draw paths; the codes are exactly formulaDigits' either way.

#include "formula/block_kernel.h"
#include "formula/draw_digits.h"
#include "formula/numeric_program.h"
#include "formula/prepared_formula.h"
#include "formula/random_formula.h"
#include "formula/traced_program.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// Draws laid out for blocks: each one's text and, where it is five digits, its digits.
class DrawTable {
  public:
    DrawTable() = default;
    explicit DrawTable(std::vector<std::string> draws);

    std::size_t size() const { return m_draws.size(); }
    const std::string& draw(std::size_t i) const { return m_draws[i]; }
    // Whether draw i is five digits and nothing else: the draws blocks take.
    bool fiveDigits(std::size_t i) const { return m_fiveDigits[i] != 0; }
    const DrawDigits& digits(std::size_t i) const { return m_digits[i]; }

  private:
    std::vector<std::string> m_draws;
    std::vector<DrawDigits> m_digits;
    std::vector<std::uint8_t> m_fiveDigits;
};

class BlockFormula {
  public:
    // The most draws one block takes.
    static constexpr int kBlockDraws = block_kernel::kLanes;

    explicit BlockFormula(block_kernel::Kernel kernel = block_kernel::fastestKernel());

    // Takes a formula, keeping the storage of the last one: a search compiles millions.
    void assign(std::string_view formula);
    // The same for a formula as a source drew it, compiled from its drawn shape where it has one.
    void assign(const DrawnFormula& formula);
    const std::string& text() const { return m_text; }
    // Whether the formula runs in blocks; else every draw takes the one-draw path.
    bool blockRuns() const { return m_blockRuns; }
    // Whether its values' characters are digits only, so that with a five-digit draw every code
    // picked is a digit and the unordered codes follow from their bits.
    bool numericValues() const { return m_numericShape; }

    // codeDigits of the draws table.draw(draws[i]) into masks[i], for at most kBlockDraws draws;
    // `masks` has room for kBlockDraws.
    void codeDigits(const DrawTable& table, std::span<const int> draws, int count, unsigned* masks) const;
    // The digits of formulaDigits(text(), draw, count) as bits (bit d for the digit d).
    unsigned codeDigits(std::string_view draw, int count) const;
    // formulaDigits(text(), draw, count, keepOrder).
    std::string digits(std::string_view draw, int count, bool keepOrder = false) const;

  private:
    // Compiles m_text, of this shape where it has the search's.
    void compile(const std::optional<SearchShape>& shape);
    // The formula as PreparedFormula takes it, for what the numeric program does not cover.
    const PreparedFormula& general() const;

    block_kernel::Kernel m_kernel;
    std::string m_text;
    TracedProgram m_traced;
    NumericProgram m_numeric;
    bool m_numericShape = false;
    bool m_blockRuns = false;
    mutable std::optional<PreparedFormula> m_general;
};

} // namespace ql
