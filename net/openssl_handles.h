#pragma once
// Owners of OpenSSL's keys and digest contexts, for the update's signature: made by the server,
// checked by the program.

#include <openssl/evp.h>

#include <memory>

namespace ql {

struct EvpKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct EvpDigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using EvpKey = std::unique_ptr<EVP_PKEY, EvpKeyFree>;
using EvpDigestContext = std::unique_ptr<EVP_MD_CTX, EvpDigestFree>;

} // namespace ql
