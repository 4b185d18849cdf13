#pragma once
// The found rows of an engine search as text lines: each row is written as its line once, when it
// is found, straight into large blocks, and the lines go out newest first in large writes. The
// newest lines stay in memory up to a bound; older blocks go to an unlinked temporary file, so a
// search of any length holds the same memory.

#include "cli/output_block.h"
#include "cli/spill_file.h"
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
    // What a search holds in memory by default: 32 blocks.
    static constexpr std::size_t kHeldBytes = std::size_t{64} << 20;

    // `heldBytes`, rounded up to whole blocks (at least one), bounds the lines held in memory.
    explicit FoundLines(bool holdoutColumn = false, std::size_t heldBytes = kHeldBytes);
    // A bound alone would be taken for the hold-out flag.
    explicit FoundLines(std::size_t heldBytes) = delete;
    // The bound for a search in this process: kHeldBytes, or less under a limit on the process's
    // address space (a quarter of what is left of it), so that the rows never take the memory
    // the search itself needs.
    static std::size_t heldBytesWithinLimits();

    // Called in the order found. Throws when the line can be neither held nor written to the
    // temporary file (std::bad_alloc, or std::runtime_error with the reason); the lines added
    // before stay whole.
    void add(const FoundRow& row);
    std::uint64_t count() const { return m_count; }
    // Bytes of lines moved to the temporary file.
    std::uint64_t spilledBytes() const { return m_spill.bytes(); }
    // Every line, the last one added first.
    void writeNewestFirst(std::ostream& out) const;

  private:
    // Each block is filled from its end towards its start, so that its lines already stand
    // newest first and go out as they are.
    struct Held {
        OutputBlock block;
        std::size_t newest = OutputBlock::kBytes; // where its newest line begins
    };
    // A block at the back with room for `bytes`.
    Held& roomFor(std::size_t bytes);
    // Writes the oldest held block to the temporary file and makes it the empty newest one.
    void spillOldest();

    bool m_holdoutColumn;
    std::size_t m_heldBlocks;
    std::vector<Held> m_held; // oldest first; the back one is being filled
    SpillFile m_spill;        // older blocks, oldest first
    std::uint64_t m_count = 0;
};

} // namespace ql::cli
