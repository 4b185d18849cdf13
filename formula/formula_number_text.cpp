#include "formula/formula_number_text.h"

#include "base/number_text.h"

#include <charconv>
#include <cmath>

namespace ql {

namespace {

// UTF-8 lead bytes of the folded ranges: U+FF01..U+FF3F is EF BC 81..BF, U+FF40..U+FF5E is
// EF BD 80..9E, U+3000 is E3 80 80 and "。" (U+3002) is E3 80 82.
constexpr unsigned char kFullWidthLead = 0xEF;
constexpr unsigned char kIdeographicLead = 0xE3;

} // namespace

std::string foldFullWidth(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (i + 2 < text.size() && (b0 == kFullWidthLead || b0 == kIdeographicLead)) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            if (b0 == kFullWidthLead && b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) {
                folded += static_cast<char>(0x21 + (b2 - 0x81));
                i += 3;
                continue;
            }
            if (b0 == kFullWidthLead && b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) {
                folded += static_cast<char>(0x60 + (b2 - 0x80));
                i += 3;
                continue;
            }
            if (b0 == kIdeographicLead && b1 == 0x80 && (b2 == 0x80 || b2 == 0x82)) {
                folded += b2 == 0x80 ? ' ' : '.';
                i += 3;
                continue;
            }
        }
        folded += text[i];
        ++i;
    }
    return folded;
}

double readFormulaNumber(std::string_view text) {
    return readNumber(foldFullWidth(text));
}

std::string writeFormulaNumber(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // to_chars with a precision is printf's %.13g in the "C" locale.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    if (e == std::string::npos)
        return text;
    // The exponent digits follow "e" and its sign; widen them to at least three.
    const std::size_t digitsStart = e + 2;
    const std::size_t digits = text.size() - digitsStart;
    if (digits < 3)
        text.insert(digitsStart, 3 - digits, '0');
    return text;
}

} // namespace ql
