#pragma once
// An Ed25519 key pair made for a test (OpenSSL), for the tests of the update's signature check.

#include <openssl/evp.h>

#include <string>

namespace ql::test {

// An Ed25519 key pair made for a test, and the signatures it makes.
struct TestKey {
    std::string publicKey;
    EVP_PKEY* key = nullptr;

    TestKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        std::size_t length = 32;
        publicKey.resize(32);
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &length);
    }
    ~TestKey() { EVP_PKEY_free(key); }

    std::string sign(const std::string& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        std::string signature(64, '\0');
        std::size_t length = 64;
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        return signature;
    }
};

} // namespace ql::test
