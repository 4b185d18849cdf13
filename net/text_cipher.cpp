/*
 * Enciphers and deciphers stored texts with a byte-state XOR stream keyed by a byte string.
 * cipherStream is the single transform used in both directions. hexToBytes and upToZero turn a hex
 * cipher text back into bytes for it. decipherText runs the stream twice: once over the first
 * eight digits to recover a stage key, then over the rest with that stage key. encipherText writes
 * the same two parts in upper-case hex.
 */
#include "net/text_cipher.h"

#include "base/hex_digit.h"
#include "base/hex_text.h"

#include <array>
#include <cstdint>
#include <utility>

namespace ql {

namespace {

// A hexadecimal number from its leading digits, upper case only as the cipher texts are written;
// no digit reads as 0.
unsigned char readHexByte(std::string_view digits) {
    unsigned value = 0;
    for (const char c : digits) {
        // Lower-case a to f are turned away before hexDigitValue sees them, so "ff" reads as 0
        // while "FF" reads as 255.
        const int digit = c >= 'a' && c <= 'f' ? -1 : hexDigitValue(c);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<unsigned char>(value);
}

std::string upToZero(std::string bytes) {
    // Only the part before the first zero byte is kept; a text with no zero byte is returned
    // whole.
    if (const auto zero = bytes.find('\0'); zero != std::string::npos)
        bytes.resize(zero);
    return bytes;
}

} // namespace

std::string cipherStream(std::string_view bytes, std::string_view key) {
    std::array<std::uint8_t, 256> s{};
    std::array<std::uint8_t, 256> k{};
    for (std::size_t i = 0; i < 256; ++i) {
        s[i] = static_cast<std::uint8_t>(i);
        // An empty key fills k with zeros rather than dividing by a zero size.
        k[i] = key.empty() ? 0 : static_cast<std::uint8_t>(key[i % key.size()]);
    }
    // j and the positions p, q below run from 1 to 256 and address index - 1.
    unsigned j = 0;
    for (unsigned i = 1; i <= 256; ++i) {
        j = ((j + s[i - 1] + k[i - 1]) % 256) + 1;
        std::swap(s[i - 1], s[j - 1]);
    }
    std::string out(bytes.size(), '\0');
    unsigned p = 0;
    unsigned q = 0;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // Because p starts at 0, the first byte's p is 2 and addresses s[1]; after 256 it wraps
        // back to 2.
        p = ((p + 1) % 256) + 1;
        q = ((q + s[p - 1]) % 256) + 1;
        std::swap(s[p - 1], s[q - 1]);
        const std::uint8_t pad = s[(s[p - 1] + s[q - 1]) % 256];
        // XOR with the same pad sequence undoes itself, which is why one function serves both
        // directions.
        out[n] = static_cast<char>(static_cast<std::uint8_t>(bytes[n]) ^ pad);
    }
    return out;
}

std::string hexToBytes(std::string_view hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2 + 1);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(readHexByte(hex.substr(i, 2))));
    return bytes;
}

std::string streamDecipher(std::string_view hex, std::string_view key) {
    return upToZero(cipherStream(hexToBytes(hex), key));
}

std::string decipherText(std::string_view cipherHex, std::string_view key) {
    // Eight digits of stage key plus at least one message digit are needed; anything shorter
    // yields an empty text.
    if (cipherHex.size() < 9)
        return {};
    // Exactly the first eight digits, four bytes, form the stage key, so a round trip with
    // encipherText holds for a four-byte stage key.
    const std::string stageKey = streamDecipher(cipherHex.substr(0, 8), key);
    return streamDecipher(cipherHex.substr(8), stageKey);
}

std::string encipherText(std::string_view plain, std::string_view key, std::string_view stageKey) {
    return hexEncode(cipherStream(stageKey, key), HexLetters::Upper) +
           hexEncode(cipherStream(plain, stageKey), HexLetters::Upper);
}

} // namespace ql
