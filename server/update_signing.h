#pragma once
// Ed25519 keys and detached signatures of the update file (OpenSSL). Key files are PEM: the
// private key as PKCS#8 (written readable by its owner only), the public key as
// SubjectPublicKeyInfo, and the raw 32-byte public key as 64 hexadecimal digits for the
// program's build setting. A signature is the raw 64 bytes; the program checks it with
// verifyEd25519 (net/update_signature.h).

#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view kPrivateKeyFile = "signing-key.pem";
inline constexpr std::string_view kPublicKeyFile = "signing-key.pub.pem";
inline constexpr std::string_view kPublicKeyHexFile = "signing-key.pub.hex";

// Writes a fresh key pair into `dir` (created when missing); refuses to overwrite a private key.
// Returns an error text, empty on success.
std::string writeKeyPair(const std::string& dir);

struct Signature {
    std::string bytes; // 64 bytes
    std::string error; // empty on success
};

// Signs `data` with the private key in the PEM file.
Signature signWithKeyFile(const std::string& privateKeyPath, std::string_view data);

// The raw public key (32 bytes) of the private key in the PEM file; empty on failure.
std::string publicKeyOfKeyFile(const std::string& privateKeyPath);

} // namespace ql
