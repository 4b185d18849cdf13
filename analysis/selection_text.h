#pragma once
// The digit selections the analysis reads from a result text. Cuts count bytes of the GBK form,
// as every text cut of the program does; the pieces come back in UTF-8.

#include <string>
#include <string_view>

namespace ql {

// The last `count` characters (the whole text when it is shorter).
std::string rightCut(std::string_view text, int count);

// The character at 1-based position `position`, empty beyond the end.
std::string characterAt(std::string_view text, int position);

} // namespace ql
