#pragma once
// A command's standard output, held until the command has succeeded, since a failed run prints
// no partial result unless the command keeps it (a search's rows found before the failure). It is held in
// blocks that never move: a search's rows are copied once on the way in (a string stream would copy them
// again each time it grew, and once more to hand them over) and go out as they stand.

#include "cli/output_block.h"

#include <functional>
#include <ostream>
#include <streambuf>
#include <utility>
#include <vector>

namespace ql::cli {

class HeldOutput final : public std::streambuf {
  public:
    using Writer = std::function<void(std::ostream&)>;

    // Output that is made only as it goes out, in its place after what was written so far: a
    // search's rows, which it holds in their final form already, so they are not copied again.
    void writeLater(Writer writer);
    // Everything written so far, in order.
    void writeTo(std::ostream& out) const;
    // What is written so far goes out before the error line of a command that fails from now on.
    void keepOnFailure() { m_keepOnFailure = true; }
    bool keepsOnFailure() const { return m_keepOnFailure; }

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

  private:
    void nextBlock();
    std::size_t bytes() const; // written into the blocks so far

    std::vector<OutputBlock> m_blocks;
    std::vector<std::pair<std::size_t, Writer>> m_later; // each after that many bytes
    bool m_keepOnFailure = false;
};

} // namespace ql::cli
