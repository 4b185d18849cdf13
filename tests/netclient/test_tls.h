/*
 * Builds a two-level certificate chain with OpenSSL and serves TLS with it. makeTestCertificates
 * makes a self-signed authority and a server certificate it signs, writes both and the server key
 * as PEM, then frees the in-memory objects so only file paths remain. TlsLoopbackServer loads
 * those files, binds a system-chosen loopback port and serves on a background thread. That thread
 * polls every 20 ms so the destructor's stop flag is seen, and counts completed handshakes. Each
 * request is read only up to its blank line before the fixed reply is written.
 */
#pragma once
// A throw-away certificate authority with a certificate for 127.0.0.1, and a one-connection-at-
// a-time HTTPS server on loopback that answers every request with canned bytes.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace ql::test {

struct TestCertificates {
    std::string caFile;   // the authority the client is told to trust
    std::string certFile; // the server's certificate for 127.0.0.1
    std::string keyFile;
};

namespace detail {

// Returns a new P-256 key that the caller must free.
inline EVP_PKEY* makeKey() {
    return EVP_EC_gen("P-256");
}

// The context names both subject and issuer, which extensions such as the subject key identifier
// "hash" read from. The extension is copied into the certificate and then freed here.
inline void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// With no issuer the certificate is self-signed and marked as a CA. With an issuer it becomes a
// leaf for 127.0.0.1. Version 2 is X.509 v3, since the field counts from zero. The validity starts
// an hour back and lasts a day, so small clock differences do not reject it.
inline X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                             long serial) {
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // A self-signed certificate names its own subject as its issuer.
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : certificate;
    if (issuer) {
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, signer, NID_subject_alt_name, "IP:127.0.0.1");
        addExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
    } else {
        // Marks the authority as allowed to sign certificates.
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(certificate, signer, NID_subject_key_identifier, "hash");
    }
    // A leaf is signed with the issuer's key, and the authority with its own.
    X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256());
    return certificate;
}

inline void writeCertificate(const std::string& path, X509* certificate) {
    FILE* file = std::fopen(path.c_str(), "w");
    PEM_write_X509(file, certificate);
    std::fclose(file);
}

} // namespace detail

// Writes ca.pem, server.pem and server.key into `directory`.
inline TestCertificates makeTestCertificates(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    TestCertificates files{(directory / "ca.pem").string(), (directory / "server.pem").string(),
                           (directory / "server.key").string()};
    EVP_PKEY* caKey = detail::makeKey();
    X509* ca = detail::makeCertificate(caKey, "qingluan test authority", nullptr, nullptr, 1);
    EVP_PKEY* serverKey = detail::makeKey();
    // The serial differs from the authority's 1.
    X509* server = detail::makeCertificate(serverKey, "127.0.0.1", ca, caKey, 2);
    detail::writeCertificate(files.caFile, ca);
    detail::writeCertificate(files.certFile, server);
    FILE* keyFile = std::fopen(files.keyFile.c_str(), "w");
    // The key is written without encryption so the server can load it without a passphrase.
    PEM_write_PrivateKey(keyFile, serverKey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(keyFile);
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    return files;
}

class TlsLoopbackServer {
  public:
    TlsLoopbackServer(const TestCertificates& certificates, std::string reply) : m_reply(std::move(reply)) {
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(m_context, certificates.certFile.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(m_context, certificates.keyFile.c_str(), SSL_FILETYPE_PEM);
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Binding port 0 on loopback lets the system choose a free port, which getsockname then
        // reads back.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The thread starts only after the context, listener and port are ready.
        m_thread = std::thread([this] { serve(); });
    }
    ~TlsLoopbackServer() {
        m_stop = true;
        // The stop flag is set and the thread joined before the listener is closed, so serve never
        // polls a closed descriptor.
        m_thread.join();
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }

    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int handshakes() const { return m_handshakes; }

  private:
    void serve() {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            // The 20 ms poll bounds how long the destructor waits for the loop to notice m_stop.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            timeval bound{5, 0}; // a client that stalls cannot hold the server
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
            SSL* ssl = SSL_new(m_context);
            SSL_set_fd(ssl, connection);
            // A failed handshake, such as a client refusing the certificate, leaves the counter
            // unchanged.
            if (SSL_accept(ssl) == 1) {
                ++m_handshakes;
                std::string request;
                char piece[4096];
                // Reads only up to the end of the headers. A body is never read.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const int got = SSL_read(ssl, piece, sizeof piece);
                    if (got <= 0)
                        break;
                    request.append(piece, static_cast<std::size_t>(got));
                }
                // Every connection gets the same bytes, whatever was asked.
                SSL_write(ssl, m_reply.data(), static_cast<int>(m_reply.size()));
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(connection);
        }
    }

    std::string m_reply;
    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_handshakes{0};
    std::thread m_thread;
};

} // namespace ql::test
