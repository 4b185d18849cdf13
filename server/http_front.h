#pragma once
// The server's HTTP/1.1 front on Boost.Asio and Boost.Beast: one io_context per thread, a thread
// per core, every connection asynchronous, so clients that send or read slowly hold no thread and
// each read's work is followed by other connections' turns; a bounded worker pool runs the
// requests that may take longer (the query page's SQL), taking client addresses in turn.
//
// Bounds: the request head and body (HttpLimits), the time to receive a whole request, a new
// connection's first byte, an idle kept-alive connection, a reply the client does not take, open
// connections per client address and in all (sized from a memory budget and the open-file limit;
// near the cap, the connections that have waited longest for a request make room for new ones).
// Range requests are not honoured: every GET gets the whole body once.
//
// Nothing of Boost shows here: the routes and pages see only IncomingRequest and HttpReply.

#include "server/http_reply.h"
#include "server/incoming_request.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

class TlsContext;
struct FrontShared;

struct FrontOptions {
    HttpLimits limits;
    std::chrono::milliseconds requestTime{10000}; // a whole request from its first byte; a TLS handshake; a
                                                  // new connection's first byte
    std::chrono::milliseconds idleTime{60000};    // a kept-alive connection without a request
    std::chrono::milliseconds sendTime{30000};    // a reply the client takes no byte of
    int perAddress = 64;                          // open connections per client address
    int fileLimit = 4096;                         // open connections the open-file limit leaves room for
    std::size_t memoryBudget = std::size_t{1024} << 20; // for all connections' buffers together
    int threads = 0;                                    // socket threads; 0: one per core
    int workers = 4;
    std::size_t maxQueued = 256;    // requests waiting for a worker; beyond: 503
    std::size_t workPerAddress = 8; // requests of one client address queued or on a worker
};

// The most memory one connection can hold: its head twice over (one being read, room for the
// next read), its body, and what its state and a reply piece take.
std::size_t connectionBytes(const HttpLimits& limits);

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

    // The caps in force, as sized from the options.
    int maxConnections() const;
    int perAddress() const;

  private:
    std::unique_ptr<FrontShared> m_shared;
};

} // namespace ql
