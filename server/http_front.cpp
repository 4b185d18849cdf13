#include "server/http_front.h"

#include "server/connection_caps.h"
#include "server/request_reader.h"
#include "server/tls_context.h"
#include "server/worker_pool.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ql {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Bytes asked of the socket at a time, and of a static file per write.
constexpr std::size_t kReadPiece = 16384;
constexpr std::size_t kFilePiece = 32768;
// What a connection holds beyond its head and body: its state, the parser and a file piece.
constexpr std::size_t kConnectionState = 16384 + kFilePiece;
// A TLS session's record buffers and state on top of a plain connection.
constexpr std::size_t kTlsSession = 80 * 1024;
// How long a closing connection still takes (and drops) what the client sends, so that the
// client reads the refusal instead of a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr auto kLogFlush = std::chrono::milliseconds(100);
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::string_view kBusyReply = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; "
                                        "charset=utf-8\r\nContent-Length: 20\r\nConnection: close\r\n\r\n"
                                        "error: server busy\r\n";

// The Date header's text of the current second, per thread.
const std::string& currentDate() {
    thread_local std::time_t second = 0;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != second) {
        second = now;
        text = httpDate(now);
    }
    return text;
}

// The request log of one thread, written out in batches.
std::string& threadLog() {
    thread_local std::string log;
    return log;
}

void flushLog() {
    std::string& log = threadLog();
    for (std::size_t at = 0; at < log.size();) {
        const ssize_t n = ::write(STDERR_FILENO, log.data() + at, log.size() - at);
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    log.clear();
}

void logLine(std::string_view method, std::string_view path, int status, std::uint64_t bytes,
             Clock::time_point start) {
    char tail[80];
    std::snprintf(tail, sizeof tail, " %d %llu %.2fms\n", status, static_cast<unsigned long long>(bytes),
                  std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    threadLog().append(method).append(" ").append(path).append(tail);
}

std::string peerKey(const tcp::endpoint& peer) {
    const net::ip::address address = peer.address();
    return address.is_v4() ? addressKey(address.to_v4().to_bytes()) : addressKey(address.to_v6().to_bytes());
}

} // namespace

std::size_t connectionBytes(const HttpLimits& limits) {
    return 2 * limits.maxHeadBytes + limits.maxBodyBytes + kConnectionState;
}

struct FrontShared {
    HttpHandler& handler;
    FrontOptions options;
    ConnectionCaps caps;
    WorkerPool pool;
    std::atomic<bool> stopping{false};

    // One io_context per thread: a connection lives on one of them and needs no lock.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::vector<std::thread> threads;

    struct Listener {
        // One per context, on copies of the listening socket: each thread accepts its own
        // connections, which then stay on it.
        std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
        std::vector<std::unique_ptr<net::steady_timer>> pauses; // after a failed accept (no file left)
        std::vector<tcp::endpoint> peers;                       // the address of the connection accepted
        std::shared_ptr<net::ssl::context> tls;
    };
    std::vector<Listener> listeners;
    std::vector<std::unique_ptr<net::steady_timer>> logTimers;

    FrontShared(HttpHandler& h, const FrontOptions& o)
        : handler(h), options(o),
          caps({o.memoryBudget, o.fileLimit, o.perAddress}, connectionBytes(o.limits)),
          pool(o.workers, o.maxQueued, o.workPerAddress) {
        const int count =
            o.threads > 0 ? o.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        for (int i = 0; i < count; ++i)
            contexts.push_back(std::make_unique<net::io_context>(BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO));
    }

    void accept(std::size_t index, std::size_t context);
    void admit(std::size_t index, tcp::socket socket, const tcp::endpoint& peer);
    void flushLogs(std::size_t context);
};

namespace {

// One client connection: reads its requests one at a time, answers them in order and keeps its
// own deadline. Lives on the io_context of its socket.
//
// The deadline is one timer per connection, armed lazily: moving the deadline later costs no
// timer operation, and the timer, when it fires early, looks at the deadline and waits again.
// (The stream's own expiry arms and cancels a timer for every read and write, which cost a tenth
// of the kept-alive throughput.)
template <class Stream>
class Session : public IdleConnection, public std::enable_shared_from_this<Session<Stream>> {
  public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    Session(FrontShared& front, Stream stream, std::size_t listener, std::string key, std::size_t bytes)
        : m_front(front), m_stream(std::move(stream)), m_listener(listener), m_key(std::move(key)),
          m_bytes(bytes), m_reader(front.options.limits), m_watch(m_stream.get_executor()) {}
    // First of all: until the caps unlist it, another thread may take this connection to close.
    ~Session() override { m_front.caps.release(m_key, m_bytes, this); }

    void start() {
        setSelf(this->weak_from_this(), m_bytes);
        if constexpr (kTls) {
            // A handshake not finished in the request time ends; until it is, the connection
            // counts as waiting, and may be closed to make room.
            expect(Wait::Handshake, m_front.options.requestTime);
            listIdle();
            m_stream.async_handshake(net::ssl::stream_base::server,
                                     [self = this->shared_from_this()](beast::error_code error) {
                                         self->unlistIdle();
                                         if (!error)
                                             self->next();
                                     });
        } else {
            next();
        }
    }

    void closeIdle(std::shared_ptr<IdleConnection> held) override {
        net::post(m_watch.get_executor(), [self = std::static_pointer_cast<Session>(std::move(held))] {
            const bool waiting =
                self->m_wait == Wait::Handshake || (self->m_wait == Wait::Idle && self->m_reader.between());
            if (!waiting)
                return self->m_front.caps.keep(*self);
            beast::error_code ignored;
            self->tcpStream().socket().close(ignored);
            self->m_wait = Wait::Nothing;
        });
    }

  private:
    // What the connection waits for, and so what its deadline ends.
    enum class Wait { Nothing, Handshake, Idle, Request, Send, Linger };

    beast::tcp_stream& tcpStream() { return beast::get_lowest_layer(m_stream); }

    void listIdle() {
        m_listedIdle = true;
        m_front.caps.listIdle(*this);
    }

    void unlistIdle() {
        if (!m_listedIdle)
            return;
        m_listedIdle = false;
        m_front.caps.unlistIdle(*this);
    }

    void expect(Wait wait, Clock::duration time) {
        m_wait = wait;
        m_deadline = Clock::now() + time;
        if (!m_watching || m_watchAt > m_deadline)
            watchUntil(m_deadline);
    }

    void watchUntil(Clock::time_point at) {
        m_watching = true;
        m_watchAt = at;
        m_watch.expires_at(at);
        m_watch.async_wait([weak = this->weak_from_this()](beast::error_code error) {
            if (const auto self = weak.lock(); self && !error)
                self->watched();
        });
    }

    void watched() {
        m_watching = false;
        if (m_wait == Wait::Nothing)
            return;
        if (Clock::now() < m_deadline)
            return watchUntil(m_deadline);
        beast::error_code ignored;
        if (m_wait == Wait::Request) {
            // The read is cancelled, and the client told why.
            m_timedOut = true;
            tcpStream().socket().cancel(ignored);
        } else {
            tcpStream().socket().close(ignored);
        }
        m_wait = Wait::Nothing;
    }

    // Reads as far as the bytes received allow, then answers or receives more.
    void next() {
        if (m_front.stopping)
            return;
        switch (m_reader.advance()) {
        case RequestReader::Step::NeedMore:
            return receive();
        case RequestReader::Step::Continue:
            return write(std::string(kContinue), {}, {}, false, true);
        case RequestReader::Step::Done:
            m_wait = Wait::Nothing;
            return answer(m_reader.request());
        case RequestReader::Step::Refused:
            m_wait = Wait::Nothing;
            return refuse(m_reader.refusal().status, m_reader.refusal().method, m_reader.refusal().path);
        }
    }

    void receive() {
        // The time of a request runs from its first byte, over all the reads it takes; a fresh
        // connection has the request time for its first byte, a kept-alive one the idle time.
        const bool waiting = m_reader.between();
        if (waiting)
            expect(Wait::Idle, m_fresh ? m_front.options.requestTime : m_front.options.idleTime);
        else if (m_wait != Wait::Request)
            expect(Wait::Request, m_front.options.requestTime);
        const std::span<char> room = m_reader.room(kReadPiece);
        if constexpr (!kTls) {
            // Right after a reply the client's next request has often arrived already: it is
            // taken without waiting for the socket's readiness.
            if (m_replied) {
                m_replied = false;
                beast::error_code error;
                tcp::socket& socket = tcpStream().socket();
                if (!socket.non_blocking())
                    socket.non_blocking(true, error);
                const std::size_t n = socket.read_some(net::buffer(room.data(), room.size()), error);
                if (error != net::error::would_block)
                    return received(error, n);
            }
        }
        if (waiting)
            listIdle();
        m_stream.async_read_some(net::buffer(room.data(), room.size()),
                                 [self = this->shared_from_this()](beast::error_code error, std::size_t n) {
                                     self->received(error, n);
                                 });
    }

    void received(beast::error_code error, std::size_t count) {
        unlistIdle();
        if (m_timedOut) {
            m_timedOut = false;
            return refuse(408, {}, {});
        }
        if (error)
            return; // the client left, or an idle connection timed out: the session ends
        m_fresh = false;
        m_reader.received(count);
        next();
    }

    void answer(IncomingRequest& request) {
        m_method = request.method;
        m_path = request.path;
        m_keepAlive = request.keepAlive;
        m_minorVersion = request.minorVersion;
        m_start = Clock::now();
        HttpHandler& handler = m_front.handler;
        std::optional<HttpReply> reply;
        try {
            reply = handler.answer(request, m_listener);
        } catch (...) {
            reply = handler.refusal(500, m_path);
        }
        if (reply)
            return send(*reply);
        auto job = [self = this->shared_from_this(),
                    work = std::make_shared<IncomingRequest>(std::move(request))] {
            HttpHandler& worker = self->m_front.handler;
            auto made = std::make_shared<HttpReply>();
            try {
                *made = worker.work(*work, self->m_listener);
            } catch (...) {
                *made = worker.refusal(500, work->path);
            }
            net::post(self->m_stream.get_executor(), [self, made] { self->send(*made); });
        };
        if (!m_front.pool.submit(m_key, std::move(job)))
            send(handler.refusal(503, m_path));
    }

    void refuse(int status, std::string_view method, std::string_view path) {
        m_method = method.empty() ? "-" : std::string(method);
        m_path = path.empty() ? "-" : std::string(path);
        m_keepAlive = false;
        m_minorVersion = 1;
        m_start = Clock::now();
        m_refused = true;
        send(m_front.handler.refusal(status, path));
    }

    void send(const HttpReply& reply) {
        if (m_front.stopping)
            return;
        logLine(m_method, m_path, reply.status, reply.bodySize(), m_start);
        if (threadLog().size() > 32768)
            flushLog();
        const bool head = m_method == "HEAD";
        write(replyHead(reply, m_keepAlive, m_minorVersion, currentDate()), head ? nullptr : reply.body,
              head ? nullptr : reply.file, !m_keepAlive);
    }

    // Sends a head and its body (or the file's first piece); then the rest of the file, then the
    // next request or the close.
    // A 100 Continue (`interim`) goes out within the request's own time.
    void write(std::string head, std::shared_ptr<const std::string> body,
               std::shared_ptr<const ReplyFile> file, bool closeAfter, bool interim = false) {
        m_head = std::move(head);
        m_body = std::move(body);
        m_file = std::move(file);
        m_fileSent = 0;
        m_closeAfter = closeAfter;
        std::array<net::const_buffer, 2> parts{net::buffer(m_head), net::const_buffer()};
        if (m_body)
            parts[1] = net::buffer(*m_body);
        else if (m_file && !readPiece(parts[1]))
            return;
        m_interim = interim;
        if (!interim)
            expect(Wait::Send, m_front.options.sendTime);
        net::async_write(m_stream, parts,
                         [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                             self->written(error);
                         });
    }

    // The file's next piece into `piece`; false when the file ends early (the session then ends).
    bool readPiece(net::const_buffer& piece) {
        if (!m_piece)
            m_piece = std::make_unique<char[]>(kFilePiece);
        const std::uint64_t left = m_file->size() - m_fileSent;
        const ssize_t n = ::pread(m_file->fd(), m_piece.get(), std::min<std::uint64_t>(left, kFilePiece),
                                  static_cast<off_t>(m_fileSent));
        if (n <= 0 && left > 0)
            return false;
        m_fileSent += static_cast<std::uint64_t>(std::max<ssize_t>(n, 0));
        piece = net::const_buffer(m_piece.get(), static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        return true;
    }

    void written(beast::error_code error) {
        if (error)
            return;
        if (m_file && m_fileSent < m_file->size()) {
            net::const_buffer piece;
            if (!readPiece(piece))
                return;
            expect(Wait::Send, m_front.options.sendTime);
            net::async_write(
                m_stream, piece,
                [self = this->shared_from_this()](beast::error_code e, std::size_t) { self->written(e); });
            return;
        }
        if (!m_interim)
            m_wait = Wait::Nothing;
        m_body.reset();
        m_file.reset();
        m_piece.reset();
        if (m_closeAfter)
            return close();
        m_replied = true;
        next();
    }

    // A graceful close: no more replies. What the client still sends is taken and dropped for a
    // while, so that it reads the reply instead of a reset.
    void close() {
        expect(Wait::Linger, kLingerTime);
        if constexpr (kTls) {
            m_stream.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        } else {
            beast::error_code ignored;
            tcpStream().socket().shutdown(tcp::socket::shutdown_send, ignored);
            if (!m_refused && m_reader.buffered() == 0 && tcpStream().socket().available(ignored) == 0)
                return;
            linger();
        }
    }

    void linger() {
        if (!m_piece)
            m_piece = std::make_unique<char[]>(kFilePiece);
        tcpStream().async_read_some(net::buffer(m_piece.get(), kFilePiece),
                                    [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                                        if (!error)
                                            self->linger();
                                    });
    }

    FrontShared& m_front;
    Stream m_stream;
    std::size_t m_listener;
    std::string m_key;
    std::size_t m_bytes;
    RequestReader m_reader;

    net::steady_timer m_watch;
    bool m_watching = false;
    Clock::time_point m_watchAt;  // when the timer fires
    Clock::time_point m_deadline; // when the wait ends
    Wait m_wait = Wait::Nothing;
    bool m_timedOut = false;
    bool m_fresh = true;       // no byte of a request has arrived yet
    bool m_listedIdle = false; // listed with the caps as waiting (they may have unlisted it since)

    // The request being answered: what its reply's head and the log line need.
    std::string m_method;
    std::string m_path;
    bool m_keepAlive = true;
    int m_minorVersion = 1;
    Clock::time_point m_start;
    bool m_refused = false; // the front refused a request, whose body may still be on its way

    std::string m_head;
    std::shared_ptr<const std::string> m_body;
    std::shared_ptr<const ReplyFile> m_file;
    std::uint64_t m_fileSent = 0;
    std::unique_ptr<char[]> m_piece;
    bool m_closeAfter = false;
    bool m_interim = false;
    bool m_replied = false; // a reply has just gone out
};

} // namespace

void FrontShared::accept(std::size_t index, std::size_t context) {
    Listener& listener = listeners[index];
    listener.acceptors[context]->async_accept(
        listener.peers[context], [this, index, context](beast::error_code error, tcp::socket socket) {
            if (stopping || error == net::error::operation_aborted)
                return;
            if (!error) {
                admit(index, std::move(socket), listeners[index].peers[context]);
                return accept(index, context);
            }
            // Out of files or memory: try again in a moment rather than spin.
            net::steady_timer& pause = *listeners[index].pauses[context];
            pause.expires_after(std::chrono::milliseconds(50));
            pause.async_wait([this, index, context](beast::error_code waited) {
                if (!waited && !stopping)
                    accept(index, context);
            });
        });
}

void FrontShared::admit(std::size_t index, tcp::socket socket, const tcp::endpoint& peer) {
    beast::error_code error;
    std::string key = peerKey(peer);
    const Listener& listener = listeners[index];
    const std::size_t bytes = connectionBytes(options.limits) + (listener.tls ? kTlsSession : 0);
    // Near the cap, the connection that has waited longest for a request makes room.
    std::shared_ptr<IdleConnection> victim;
    const bool admitted = caps.admit(key, bytes, &victim);
    if (victim) {
        IdleConnection& closing = *victim;
        closing.closeIdle(std::move(victim));
    }
    if (!admitted) {
        [[maybe_unused]] const ssize_t n =
            ::send(socket.native_handle(), kBusyReply.data(), kBusyReply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return;
    }
    socket.set_option(tcp::no_delay(true), error);
    if (listener.tls) {
        using TlsStream = beast::ssl_stream<beast::tcp_stream>;
        auto session = std::make_shared<Session<TlsStream>>(
            *this, TlsStream(std::move(socket), *listener.tls), index, std::move(key), bytes);
        session->start();
    } else {
        auto session = std::make_shared<Session<beast::tcp_stream>>(
            *this, beast::tcp_stream(std::move(socket)), index, std::move(key), bytes);
        session->start();
    }
}

void FrontShared::flushLogs(std::size_t context) {
    flushLog();
    if (stopping)
        return;
    net::steady_timer& timer = *logTimers[context];
    timer.expires_after(kLogFlush);
    timer.async_wait([this, context](beast::error_code error) {
        if (!error)
            flushLogs(context);
    });
}

HttpFront::HttpFront(HttpHandler& handler, FrontOptions options)
    : m_shared(std::make_unique<FrontShared>(handler, options)) {}

HttpFront::~HttpFront() {
    stop();
}

int HttpFront::maxConnections() const {
    return m_shared->caps.maxConnections();
}

int HttpFront::perAddress() const {
    return m_shared->caps.perAddress();
}

namespace {

// Opens, sets up and binds a listening socket on `acceptor` at `endpoint`; false when it cannot.
bool openListener(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    beast::error_code error, ignored;
    acceptor.open(endpoint.protocol(), error);
    if (error)
        return false;
    // Not inherited by a program the server might start. No SO_REUSEPORT: a second server on the
    // same port must fail, not share it. TCP_NODELAY passes to the accepted connections.
    ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    acceptor.set_option(net::socket_base::reuse_address(true), ignored);
    acceptor.set_option(tcp::no_delay(true), ignored);
    acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error)
        acceptor.close(ignored);
    return !error;
}

} // namespace

int HttpFront::listen(const std::string& host, int port, std::shared_ptr<TlsContext> tls,
                      std::string& error) {
    const std::vector<std::unique_ptr<net::io_context>>& contexts = m_shared->contexts;
    const std::string where = host + ":" + std::to_string(port);
    beast::error_code failed;
    tcp::resolver resolver(*contexts.front());
    const tcp::resolver::results_type found = resolver.resolve(
        host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, failed);
    if (failed || found.empty()) {
        error = "cannot resolve " + host;
        return -1;
    }
    // The first address that takes a listener; then one acceptor per context on copies of its
    // socket, so that each thread accepts its own connections, which then stay on it.
    FrontShared::Listener listener;
    auto first = std::make_unique<tcp::acceptor>(*contexts.front());
    const auto opened =
        std::find_if(found.begin(), found.end(), [&](const tcp::resolver::results_type::value_type& entry) {
            return openListener(*first, entry.endpoint());
        });
    if (opened == found.end()) {
        error = "cannot listen on " + where;
        return -1;
    }
    const tcp protocol = opened->endpoint().protocol();
    listener.acceptors.push_back(std::move(first));
    for (std::size_t i = 1; i < contexts.size(); ++i) {
        const int copy = ::fcntl(listener.acceptors.front()->native_handle(), F_DUPFD_CLOEXEC, 0);
        auto acceptor = std::make_unique<tcp::acceptor>(*contexts[i]);
        if (copy >= 0)
            acceptor->assign(protocol, copy, failed);
        if (copy < 0 || failed) {
            if (copy >= 0 && failed)
                ::close(copy);
            error = "cannot listen on " + where;
            return -1;
        }
        listener.acceptors.push_back(std::move(acceptor));
    }
    for (const auto& context : contexts) {
        listener.pauses.push_back(std::make_unique<net::steady_timer>(*context));
        listener.peers.emplace_back();
    }
    if (tls) {
        // The context shares the loaded certificate and key.
        SSL_CTX_up_ref(tls->get());
        listener.tls = std::make_shared<net::ssl::context>(tls->get());
    }
    beast::error_code unknown;
    const int bound = listener.acceptors.front()->local_endpoint(unknown).port();
    m_shared->listeners.push_back(std::move(listener));
    return bound;
}

void HttpFront::start() {
    FrontShared& shared = *m_shared;
    // Every context's timer and first work is in place before any thread runs: a thread that
    // started earlier would read the tables while later contexts' entries still move them.
    for (std::size_t i = 0; i < shared.contexts.size(); ++i) {
        net::io_context& context = *shared.contexts[i];
        shared.guards.push_back(net::make_work_guard(context));
        shared.logTimers.push_back(std::make_unique<net::steady_timer>(context));
        for (std::size_t listener = 0; listener < shared.listeners.size(); ++listener)
            net::post(context, [&shared, listener, i] { shared.accept(listener, i); });
        net::post(context, [&shared, i] { shared.flushLogs(i); });
    }
    for (const auto& context : shared.contexts)
        shared.threads.emplace_back([&context = *context] {
            context.run();
            flushLog();
        });
}

void HttpFront::stop() {
    FrontShared& shared = *m_shared;
    if (shared.stopping.exchange(true))
        return;
    // Queued work still runs; its replies are dropped with the connections.
    shared.pool.stop();
    for (auto& context : shared.contexts)
        context->stop();
    for (std::thread& thread : shared.threads)
        if (thread.joinable())
            thread.join();
    shared.guards.clear();
    shared.listeners.clear();
    shared.logTimers.clear();
    // The sessions end with their pending operations, while the caps they count in still exist.
    for (auto& context : shared.contexts)
        context.reset();
}

} // namespace ql
