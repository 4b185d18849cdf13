#pragma once
// The escaped form of texts on the query page: ASCII letters, digits and ". / - _" stand for
// themselves, every other UTF-16 unit of the text (as the GBK code page holds it) is written
// "%XX" or "%uXXXX" with upper-case hexadecimal digits.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// Escapes a UTF-8 text. A character the GBK code page cannot hold is escaped as "?" (%3F),
// as the text would have reached the wire through that code page.
std::string escapeText(std::string_view text);

// Undoes escapeText, copying everything that is not an escape as it stands; the result is UTF-8.
// "%uXXXX" is the UTF-16 unit; "%XX" is the unit U+00XX, which escapeText writes for units
// below U+0100 (so "%41" is "A" and "%B7" the middle dot). A unit GBK cannot hold, including
// a lone surrogate, becomes "?".
std::string unescapeText(std::string_view text);

// The strict form for outside input: nullopt when a "%" does not start a complete escape, or
// a unit or character of the text is one GBK cannot hold.
std::optional<std::string> unescapeTextStrict(std::string_view text);

} // namespace ql
