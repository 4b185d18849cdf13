#pragma once
// Bytes written as hexadecimal text and read back: keys, signatures, tokens and enciphered texts.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

enum class HexLetters { Lower, Upper };

// Two digits per byte, high half first.
std::string hexEncode(std::string_view bytes, HexLetters letters = HexLetters::Lower);

// Two digits of either case per byte; nothing for an odd count or any other character.
std::optional<std::string> hexDecode(std::string_view hex);

} // namespace ql
