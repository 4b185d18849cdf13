#pragma once
// Decoding %XX escapes (either case), as request paths, query strings and form bodies carry them.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

struct PercentForm {
    bool plusIsBlank = false;      // a form field: "+" stands for a blank
    bool keepBadEscapes = false;   // a "%" without two hexadecimal digits stays as sent
    bool refuseEncodedNul = false; // "%00" makes the whole text unreadable
};

// The decoded bytes; nullopt for a bad escape (unless kept) or a refused "%00".
std::optional<std::string> percentDecode(std::string_view text, PercentForm form);

} // namespace ql
