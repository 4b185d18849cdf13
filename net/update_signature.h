#pragma once
// The signature check of the update file: where its detached signature lies, how its reply and the
// build's public key are read, and the one Ed25519 verification the program and the server share.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The detached signature of the update file lies at its address plus ".sig"; its reply is 64
// bytes, or 128 hexadecimal digits and a line break.
inline constexpr std::size_t kSignatureReplyLimit = 1024;
std::string updateSignatureUrl(std::string_view updateUrl);
// 64 raw bytes, or 128 hexadecimal digits (a final line break allowed); nothing otherwise.
std::optional<std::string> readSignature(std::string_view bytes);
// 64 hexadecimal digits into the raw 32-byte public key.
std::optional<std::string> readPublicKeyHex(std::string_view hex);
// True when `signature` is the Ed25519 signature of `message` under the raw 32-byte key.
bool verifyEd25519(std::string_view message, std::string_view signature, std::string_view publicKey);

} // namespace ql
