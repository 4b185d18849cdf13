/*
 * Creates and owns the OpenSSL server context. load() sets TLS 1.2 as the lowest version and
 * allows partial writes, then loads the certificate chain and the PEM key and checks that they
 * match; the destructor frees the context.
 */
#include "server/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace ql {

std::shared_ptr<TlsContext> TlsContext::load(const std::string& certFile, const std::string& keyFile,
                                             std::string& error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error = "cannot create a TLS context";
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Replies are written in pieces as the socket takes them.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        error = "cannot load the certificate " + certFile + " and key " + keyFile;
        // Empties this thread's OpenSSL error queue, so a later OpenSSL call does not report this
        // load failure again.
        ERR_clear_error();
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return std::shared_ptr<TlsContext>(new TlsContext(ctx));
}

TlsContext::~TlsContext() {
    SSL_CTX_free(m_ctx);
}

} // namespace ql
