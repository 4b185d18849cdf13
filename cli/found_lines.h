#pragma once
// The found rows of an engine search as text lines: each row is written as its line once, when it
// is found, into large blocks, and the lines go out newest first in large writes.

#include "plans/found_row.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ql::cli {

// Appends the row's eight column texts joined by "\t", then "\n".
void appendRowLine(std::string& out, const FoundRow& row);

class FoundLines {
  public:
    // Called in the order found.
    void add(const FoundRow& row);
    std::uint64_t count() const { return m_count; }
    // Every line, the last one added first.
    void writeNewestFirst(std::ostream& out) const;

  private:
    // Lines in the order found; ends[i] is where line i of the block ends.
    struct Block {
        std::string text;
        std::vector<std::uint32_t> ends;
    };
    static constexpr std::size_t kBlockBytes = 1 << 20;

    std::vector<Block> m_blocks;
    std::uint64_t m_count = 0;
};

} // namespace ql::cli
