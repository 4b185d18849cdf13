#pragma once
// The found rows of an engine search as text lines: each row is written as its line once, when it
// is found, into large blocks, and the lines go out newest first in large writes.

#include "cli/output_block.h"
#include "plans/found_row.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ql::cli {

// Appends the row's eight column texts joined by "\t", then "\n"; with `holdoutColumn` a ninth,
// the hold-out accuracy (empty when the row has none), before the "\n".
void appendRowLine(std::string& out, const FoundRow& row, bool holdoutColumn = false);

class FoundLines {
  public:
    explicit FoundLines(bool holdoutColumn = false) : m_holdoutColumn(holdoutColumn) {}
    // Called in the order found.
    void add(const FoundRow& row);
    std::uint64_t count() const { return m_count; }
    // Every line, the last one added first.
    void writeNewestFirst(std::ostream& out) const;

  private:
    // Each block is filled from its end towards its start, so that its lines already stand
    // newest first and go out as they are. A line is far shorter than a block: a formula is at
    // most kFormulaLengthLimit bytes.
    std::vector<OutputBlock> m_blocks;
    std::vector<std::size_t> m_newest; // where each block's newest line begins
    std::string m_line;                // the line being written, before it goes into its block
    std::uint64_t m_count = 0;
    bool m_holdoutColumn;
};

} // namespace ql::cli
