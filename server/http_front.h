#pragma once
// The server's HTTP/1.1 front: a few socket threads on epoll serve every connection without
// blocking, so clients that send slowly or read slowly hold no thread; a bounded worker pool runs
// the requests that may take longer (the query page's SQL). Every reply leaves in one write on
// a socket with TCP_NODELAY, so a kept-alive connection answers as fast as a fresh one.
//
// Bounds: the request head and body (HttpLimits), the time to receive a whole request, an idle
// kept-alive connection, a reply the client does not take, open connections per client address
// and in all. Range requests are not honoured: every GET gets the whole body once.

#include "server/http_reply.h"
#include "server/incoming_request.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class TlsContext;

struct FrontOptions {
    HttpLimits limits;
    std::chrono::milliseconds requestTime{10000}; // a whole request (and a TLS handshake) from its first byte
    std::chrono::milliseconds idleTime{60000};    // a kept-alive connection without a request
    std::chrono::milliseconds sendTime{30000};    // a reply the client takes no byte of
    int perAddress = 64;                          // open connections per client address
    int maxConnections = 4096;                    // open connections in all
    int socketThreads = 2;
    int workers = 4;
    std::size_t maxQueued = 256; // requests waiting for a worker; beyond: 503
};

class HttpHandler {
  public:
    virtual ~HttpHandler() = default;
    // The reply, made on the socket thread; nullopt when the request needs slow work, which then
    // runs on a worker through work(). `listener` is the index of the listener that got the
    // request (in listen order).
    virtual std::optional<HttpReply> answer(const IncomingRequest& request, std::size_t listener) = 0;
    // The reply made on a worker, for a request that answer() left to it.
    virtual HttpReply work(const IncomingRequest& request, std::size_t listener) = 0;
    // The reply when the front refuses a request itself; `path` is empty when it is not known.
    virtual HttpReply refusal(int status, std::string_view path) const = 0;
};

class HttpFront {
  public:
    HttpFront(HttpHandler& handler, FrontOptions options);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds a listener, TLS when `tls` is given; the real port (port 0 picks one), or -1 with
    // `error` set. Call before start().
    int listen(const std::string& host, int port, std::shared_ptr<TlsContext> tls, std::string& error);

    void start();
    // Closes the listeners and every connection; waits for the threads.
    void stop();

  private:
    class Loop;
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    std::vector<std::unique_ptr<Loop>> m_loops;
};

} // namespace ql
