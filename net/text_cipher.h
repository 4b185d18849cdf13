#pragma once
// The text cipher of the stored window texts: a two-stage byte-state stream cipher over a key.
// Every text here is in the local code page (GBK bytes), the form the cipher works on.

#include <string>
#include <string_view>

namespace ql {

// The XOR stream of one key applied to the bytes; running it twice gives the input back. The
// state positions hold one more than the index they address, so this is not RC4.
std::string cipherStream(std::string_view bytes, std::string_view key);

// The cipher's own reading of hexadecimal text, more forgiving than hexDecode (base/hex_text.h):
// two digits a byte, upper-case digits only; a single digit left at the end is read alone.
// Reading a digit pair stops at the first character that is not a digit. Cipher texts are
// written with hexEncode in upper case.
std::string hexToBytes(std::string_view hex);

// The stream over the bytes of a hexadecimal text, read up to the first zero byte.
std::string streamDecipher(std::string_view hex, std::string_view key);

// A cipher text is four enciphered stage-key bytes (eight digits) followed by the message
// enciphered with the stage key. Empty for fewer than nine characters.
std::string decipherText(std::string_view cipherHex, std::string_view key);

// The direction that produces a cipher text decipherText reads back. The stage key should hold no
// zero byte: deciphering reads it only up to the first zero.
std::string encipherText(std::string_view plain, std::string_view key, std::string_view stageKey);

} // namespace ql
