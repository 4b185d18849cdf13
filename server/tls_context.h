#pragma once
// The certificate and key of the HTTPS listener, loaded once and shared by its connections.

#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace ql {

class TlsContext {
  public:
    // Null with `error` set when the files cannot be loaded or do not belong together.
    static std::shared_ptr<TlsContext> load(const std::string& certFile, const std::string& keyFile,
                                            std::string& error);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* get() const { return m_ctx; }

  private:
    explicit TlsContext(SSL_CTX* ctx) : m_ctx(ctx) {}
    SSL_CTX* m_ctx;
};

} // namespace ql
