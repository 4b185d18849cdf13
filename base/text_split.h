#pragma once
// Splitting and cutting texts. All positions count bytes.

#include <string>
#include <string_view>
#include <vector>

namespace ql {

// Splits at every occurrence of the delimiter: an empty text gives no pieces, two adjacent
// delimiters give an empty piece, a delimiter at the very end gives no empty last piece.
std::vector<std::string> splitText(std::string_view text, std::string_view delimiter);

// Splits into every field: n delimiters give n + 1 pieces, empty ones included (an empty text is
// one empty field). An empty delimiter gives the whole text as one field.
std::vector<std::string> splitFields(std::string_view text, std::string_view delimiter);

// The text after the first start marker up to the next end marker; empty when either is missing.
std::string textBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);

// Every occurrence of `from` replaced by `to`, scanning left to right without rescanning.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// Whether the text begins with the prefix, ASCII letters compared without regard to case.
bool startsWithNoCase(std::string_view text, std::string_view prefix);

// The position of the first occurrence of `part`, ASCII letters without regard to case; npos when none.
std::size_t findNoCase(std::string_view text, std::string_view part);

} // namespace ql
