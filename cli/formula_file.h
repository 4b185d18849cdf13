#pragma once
// The formula file of `search --formulas`: a regular file, one formula a line.

#include <string>
#include <vector>

namespace ql::cli {

// The formulas of the file in their order; blank lines name none and a "\r" before the line
// break is dropped. A UsageError when the path names no regular readable file or a line is longer
// than a formula may be; a line is never read further than that.
std::vector<std::string> readFormulaFile(const std::string& path);

} // namespace ql::cli
