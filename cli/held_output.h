#pragma once
// A command's standard output, held until the command has succeeded, since a failed run prints
// no partial result. It is held in blocks that never move: a search's rows are copied once on
// the way in (a string stream would copy them again each time it grew, and once more to hand
// them over) and go out as they stand.

#include "cli/output_block.h"

#include <ostream>
#include <streambuf>
#include <vector>

namespace ql::cli {

class HeldOutput final : public std::streambuf {
  public:
    // Everything written so far, in order.
    void writeTo(std::ostream& out) const;

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

  private:
    void nextBlock();

    std::vector<OutputBlock> m_blocks;
};

} // namespace ql::cli
