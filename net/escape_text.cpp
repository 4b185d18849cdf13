/*
 * Converts between UTF-8 text and the page's escaped form. escapeText passes the text through GBK,
 * splits it into code points and writes each one as itself, as %XX or as %uXXXX. unescape decodes
 * the escapes into UTF-8, then passes the whole result through GBK; the strict form refuses any
 * input that this pass would change. The helpers are private to this file.
 */
#include "net/escape_text.h"

#include "base/ascii_digit.h"
#include "base/gbk.h"
#include "base/hex_digit.h"
#include "base/hex_text.h"

#include <cstdint>
#include <vector>

namespace ql {

namespace {

// The code points of a UTF-8 text; a malformed sequence gives U+FFFD for its first byte.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> points;
    points.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t point = 0;
        // The lead byte fixes the sequence length and supplies its payload bits. A continuation
        // byte (10xxxxxx) or a byte of 0xF8 and above as lead leaves length 0, which counts as
        // malformed.
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        }
        // Example: E4 B8 AD gives 0x4, then 0x4<<6|0x38 = 0x138, then 0x138<<6|0x2D = 0x4E2D.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        // Only one byte is skipped, so a truncated E4 B8 at the end of the text gives two U+FFFD,
        // one for each byte.
        if (!valid) {
            points.push_back(0xFFFD);
            ++i;
            continue;
        }
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// The point's size picks the encoding: below 0x80 one byte, below 0x800 two, below 0x10000 three,
// otherwise four.
void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

bool keptAsItself(char32_t unit) {
    return isAsciiLetterOrDigit(unit) || unit == '.' || unit == '/' || unit == '-' || unit == '_';
}

// The value of `count` hexadecimal digits at `pos`, or -1.
long hexAt(std::string_view text, std::size_t pos, std::size_t count) {
    // Too few characters left gives -1 before any digit is read, so an escape cut off by the end
    // of the text is no escape.
    if (pos + count > text.size())
        return -1;
    long value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int digit = hexDigitValue(text[pos + k]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The text as the GBK code page holds it: characters it cannot hold become "?".
std::string throughGbk(std::string_view utf8) {
    return gbkToUtf8(utf8ToGbk(utf8));
}

// Unescapes; `strict` refuses incomplete escapes and units GBK cannot hold.
std::optional<std::string> unescape(std::string_view text, bool strict) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '%') {
            long unit = -1;
            std::size_t used = 0;
            // %u is tried first. When its four digits are missing, the same % is tried as %XX,
            // which fails on the 'u', so "%u12" is not an escape.
            if (i + 1 < text.size() && text[i + 1] == 'u') {
                unit = hexAt(text, i + 2, 4);
                used = 6;
            }
            if (unit < 0) {
                unit = hexAt(text, i + 1, 2);
                used = 3;
            }
            if (unit >= 0) {
                // A surrogate becomes "?" in both modes; the strict mode also refuses a zero unit.
                const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
                if (strict && (surrogate || unit == 0))
                    return std::nullopt;
                appendUtf8(out, surrogate ? U'?' : static_cast<char32_t>(unit));
                i += used;
                continue;
            }
            // In the lenient mode, a '%' that starts no escape is copied as itself.
            if (strict)
                return std::nullopt;
        }
        out += text[i];
        ++i;
    }
    // The GBK pass changes only characters GBK cannot hold, so in strict mode any difference means
    // such a character was present.
    std::string held = throughGbk(out);
    if (strict && held != out)
        return std::nullopt;
    return held;
}

} // namespace

std::string escapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    // Passing the text through GBK first turns characters GBK cannot hold into "?", which is then
    // escaped as %3F.
    for (const char32_t point : codePoints(throughGbk(text))) {
        // GBK holds nothing beyond the basic plane, so every point is one UTF-16 unit here.
        const char32_t unit = point > 0xFFFF ? U'?' : point;
        // Zero units are dropped, so no NUL reaches the escaped text.
        if (unit == 0)
            continue;
        if (keptAsItself(unit)) {
            out += static_cast<char>(unit);
        } else if (unit < 0x100) {
            // Example: a space gives %20 and U+00B7 gives %B7.
            out += '%' + hexEncode(std::string(1, static_cast<char>(unit)), HexLetters::Upper);
        } else {
            // High byte first, then low byte: a unit of 0x4E2D gives %u4E2D.
            const std::string bytes{static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
            out += "%u" + hexEncode(bytes, HexLetters::Upper);
        }
    }
    return out;
}

std::string unescapeText(std::string_view text) {
    // The lenient unescape has no path that returns nullopt, so the dereference always has a
    // value.
    return *unescape(text, false);
}

std::optional<std::string> unescapeTextStrict(std::string_view text) {
    return unescape(text, true);
}

} // namespace ql
