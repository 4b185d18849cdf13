#pragma once
// The formula file of `search --formulas`: a regular file, one formula a line.

#include <cstddef>
#include <string>
#include <vector>

namespace ql::cli {

// The most a formula file may hold: its formulas are all held while the search runs, and the
// rows it lists with them, about 140 bytes per short formula at these bounds (a file at both
// bounds keeps the engine under 200 MB).
constexpr std::size_t kFormulaFileLines = 1000000;
constexpr std::size_t kFormulaFileBytes = std::size_t{16} << 20;

// The formulas of the file in their order; blank lines name none and a "\r" before the line
// break is dropped. A UsageError when the path names no regular readable file, a line is longer
// than a formula may be, or the file holds more lines or bytes than the bounds above; the file is
// never read further than a bound.
std::vector<std::string> readFormulaFile(const std::string& path);

} // namespace ql::cli
