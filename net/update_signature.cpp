/*
 * Locates the detached signature, reads it and the public key into raw bytes, and checks Ed25519
 * signatures through OpenSSL's one-shot EVP verify.
 */
#include "net/update_signature.h"

#include "base/hex_text.h"
#include "net/openssl_handles.h"

namespace ql {

std::string updateSignatureUrl(std::string_view updateUrl) {
    return std::string(updateUrl) + ".sig";
}

std::optional<std::string> readSignature(std::string_view bytes) {
    // A 64-byte reply is taken raw before any stripping, so raw signature bytes that end in CR or
    // LF stay intact.
    if (bytes.size() == 64)
        return std::string(bytes);
    // Trailing line breaks are dropped only for the hex form, which must then be exactly 128
    // digits.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.remove_suffix(1);
    if (bytes.size() != 128)
        return std::nullopt;
    return hexDecode(bytes);
}

std::optional<std::string> readPublicKeyHex(std::string_view hex) {
    if (hex.size() != 64)
        return std::nullopt;
    return hexDecode(hex);
}

bool verifyEd25519(std::string_view message, std::string_view signature, std::string_view publicKey) {
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    const EvpKey key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()), 32));
    const EvpDigestContext context(EVP_MD_CTX_new());
    // Ed25519 is set up with a null digest, as OpenSSL requires for this key type, and then
    // checked in one EVP_DigestVerify call.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only a result of 1 counts as valid; 0 and error values both give false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

} // namespace ql
