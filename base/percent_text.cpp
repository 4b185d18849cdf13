/*
 * Decodes percent escapes byte by byte, with the PercentForm flags choosing how plus signs, bad
 * escapes and encoded NULs are handled.
 */
#include "base/percent_text.h"

#include "base/hex_digit.h"

namespace ql {

std::optional<std::string> percentDecode(std::string_view text, PercentForm form) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only a literal plus becomes a blank; "%2B" still decodes to "+".
        if (c == '+' && form.plusIsBlank) {
            out += ' ';
            continue;
        }
        if (c != '%') {
            out += c;
            continue;
        }
        // Two characters must follow the percent, so a text ending in "%4" is a bad escape. A kept
        // bad escape copies the percent alone and rescans the rest.
        const int high = i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
        if (low < 0) {
            if (!form.keepBadEscapes)
                return std::nullopt;
            out += c;
            continue;
        }
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0' && form.refuseEncodedNul)
            return std::nullopt;
        out += decoded;
        i += 2;
    }
    return out;
}

} // namespace ql
