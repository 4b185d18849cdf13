/*
 * Converts bytes to hexadecimal text and back, one digit-table lookup per half-byte going out and
 * one hexDigitValue pair per byte coming in.
 */
#include "base/hex_text.h"

#include "base/hex_digit.h"

namespace ql {

std::string hexEncode(std::string_view bytes, HexLetters letters) {
    const char* digits = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Reading the byte as unsigned means a byte such as 0xAB gives indexes 10 and 11 rather
        // than negative ones.
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

std::optional<std::string> hexDecode(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigitValue(hex[i]);
        const int low = hexDigitValue(hex[i + 1]);
        // A negative value marks a character that is not a hexadecimal digit.
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

} // namespace ql
