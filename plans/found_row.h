#pragma once
// One row of the found-formula list, as the search lists it and the kind's record keeps it.

#include <array>
#include <string>

namespace ql {

// Columns 0 to 7: 公式, 准确率, 下期计划, 已开, 最大连对, 当前连对, 最大连错, 当前连错.
using FoundRow = std::array<std::string, 8>;

} // namespace ql
