#pragma once
// How long a formula may be. Far above any real formula (a random one has at most 55 characters,
// typed ones a few dozen); the formula boxes and qingluan-engine refuse longer texts, so no
// evaluation ever meets one.

#include <cstddef>
#include <string_view>

namespace ql {

// In bytes of the UTF-8 text (a full-width character takes three).
inline constexpr std::size_t kFormulaLengthLimit = 4096;

inline bool formulaLengthAccepted(std::string_view formula) {
    return formula.size() <= kFormulaLengthLimit;
}

} // namespace ql
