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

#include <array>
#include <atomic>
#include <cstdio>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
    std::atomic<std::size_t> nextContext{0};

    // One io_context per thread: a connection lives on one of them and needs no lock.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::vector<std::thread> threads;

    struct Listener {
        std::unique_ptr<tcp::acceptor> acceptor;
        std::shared_ptr<net::ssl::context> tls;
        std::unique_ptr<net::steady_timer> pause; // after a failed accept (no file left)
    };
    std::vector<Listener> listeners; // on the first context
    std::vector<std::unique_ptr<net::steady_timer>> logTimers;

    FrontShared(HttpHandler& h, const FrontOptions& o)
        : handler(h), options(o),
          caps({o.memoryBudget, o.fileLimit, o.perAddress}, connectionBytes(o.limits)),
          pool(o.workers, o.maxQueued, o.workPerAddress) {
        const int count =
            o.threads > 0 ? o.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        for (int i = 0; i < count; ++i)
            contexts.push_back(std::make_unique<net::io_context>(1));
    }

    void accept(std::size_t index);
    void admit(std::size_t index, tcp::socket socket);
    void flushLogs(std::size_t context);
};

namespace {

// One client connection: reads its requests one at a time, answers them in order and keeps its
// own deadlines. Lives on the io_context of its socket.
template <class Stream> class Session : public std::enable_shared_from_this<Session<Stream>> {
  public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    Session(FrontShared& front, Stream stream, std::size_t listener, std::string key, std::size_t bytes)
        : m_front(front), m_stream(std::move(stream)), m_listener(listener), m_key(std::move(key)),
          m_bytes(bytes), m_reader(front.options.limits), m_requestDeadline(m_stream.get_executor()) {}
    ~Session() { m_front.caps.release(m_key, m_bytes); }

    void start() {
        if constexpr (kTls) {
            tcpStream().expires_after(m_front.options.requestTime);
            m_stream.async_handshake(net::ssl::stream_base::server,
                                     [self = this->shared_from_this()](beast::error_code error) {
                                         if (!error)
                                             self->next();
                                     });
        } else {
            next();
        }
    }

  private:
    beast::tcp_stream& tcpStream() { return beast::get_lowest_layer(m_stream); }

    // Reads as far as the bytes received allow, then answers or receives more.
    void next() {
        if (m_front.stopping)
            return;
        switch (m_reader.advance()) {
        case RequestReader::Step::NeedMore:
            if (!m_reader.between() && !m_deadlineArmed)
                armDeadline();
            return receive();
        case RequestReader::Step::Continue:
            return write(std::string(kContinue), {}, {}, false);
        case RequestReader::Step::Done:
            disarmDeadline();
            return answer(m_reader.request());
        case RequestReader::Step::Refused:
            disarmDeadline();
            return refuse(m_reader.refusal().status, m_reader.refusal().method, m_reader.refusal().path);
        }
    }

    void receive() {
        if (m_reader.between())
            tcpStream().expires_after(m_front.options.idleTime);
        else
            tcpStream().expires_at(m_requestEnd +
                                   kLingerTime); // the request deadline answers first, with 408
        const std::span<char> room = m_reader.room(kReadPiece);
        m_stream.async_read_some(net::buffer(room.data(), room.size()),
                                 [self = this->shared_from_this()](beast::error_code error, std::size_t n) {
                                     self->received(error, n);
                                 });
    }

    void received(beast::error_code error, std::size_t count) {
        if (m_timedOut) {
            m_timedOut = false;
            return refuse(408, {}, {});
        }
        if (error)
            return; // the client left, or an idle connection timed out: the session ends
        m_reader.received(count);
        next();
    }

    // The time of a request that takes more than one read runs from its first byte; once it has
    // passed, the read is cancelled and the client gets 408.
    void armDeadline() {
        m_deadlineArmed = true;
        m_requestEnd = Clock::now() + m_front.options.requestTime;
        m_requestDeadline.expires_at(m_requestEnd);
        m_requestDeadline.async_wait(
            [self = this->shared_from_this(), round = m_deadlineRound](beast::error_code waited) {
                if (waited || round != self->m_deadlineRound)
                    return;
                self->m_timedOut = true;
                beast::error_code ignored;
                self->tcpStream().socket().cancel(ignored);
            });
    }

    void disarmDeadline() {
        if (!m_deadlineArmed)
            return;
        m_deadlineArmed = false;
        ++m_deadlineRound;
        m_requestDeadline.cancel();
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
    void write(std::string head, std::shared_ptr<const std::string> body,
               std::shared_ptr<const ReplyFile> file, bool closeAfter) {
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
        tcpStream().expires_after(m_front.options.sendTime);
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
            tcpStream().expires_after(m_front.options.sendTime);
            net::async_write(
                m_stream, piece,
                [self = this->shared_from_this()](beast::error_code e, std::size_t) { self->written(e); });
            return;
        }
        m_body.reset();
        m_file.reset();
        m_piece.reset();
        if (m_closeAfter)
            return close();
        next();
    }

    // A graceful close: no more replies. What the client still sends is taken and dropped for a
    // while, so that it reads the reply instead of a reset.
    void close() {
        if constexpr (kTls) {
            tcpStream().expires_after(kLingerTime);
            m_stream.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        } else {
            beast::error_code ignored;
            tcpStream().socket().shutdown(tcp::socket::shutdown_send, ignored);
            if (!m_refused && m_reader.buffered() == 0 && tcpStream().socket().available(ignored) == 0)
                return;
            tcpStream().expires_after(kLingerTime);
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
    net::steady_timer m_requestDeadline;
    Clock::time_point m_requestEnd;
    bool m_deadlineArmed = false;
    unsigned m_deadlineRound = 0; // a deadline that fired for a request already answered is ignored
    bool m_timedOut = false;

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
};

} // namespace

void FrontShared::accept(std::size_t index) {
    net::io_context& context = *contexts[nextContext++ % contexts.size()];
    listeners[index].acceptor->async_accept(
        context, [this, index](beast::error_code error, tcp::socket socket) {
            if (stopping || error == net::error::operation_aborted)
                return;
            if (!error) {
                admit(index, std::move(socket));
                return accept(index);
            }
            // Out of files or memory: try again in a moment rather than spin.
            Listener& listener = listeners[index];
            listener.pause->expires_after(std::chrono::milliseconds(50));
            listener.pause->async_wait([this, index](beast::error_code waited) {
                if (!waited && !stopping)
                    accept(index);
            });
        });
}

void FrontShared::admit(std::size_t index, tcp::socket socket) {
    beast::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error)
        return;
    std::string key = peerKey(peer);
    const Listener& listener = listeners[index];
    const std::size_t bytes = connectionBytes(options.limits) + (listener.tls ? kTlsSession : 0);
    if (!caps.admit(key, bytes)) {
        [[maybe_unused]] const ssize_t n =
            ::send(socket.native_handle(), kBusyReply.data(), kBusyReply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return;
    }
    socket.set_option(tcp::no_delay(true), error);
    const auto executor = socket.get_executor();
    if (listener.tls) {
        using TlsStream = beast::ssl_stream<beast::tcp_stream>;
        auto session = std::make_shared<Session<TlsStream>>(
            *this, TlsStream(std::move(socket), *listener.tls), index, std::move(key), bytes);
        net::post(executor, [session] { session->start(); });
    } else {
        auto session = std::make_shared<Session<beast::tcp_stream>>(
            *this, beast::tcp_stream(std::move(socket)), index, std::move(key), bytes);
        net::post(executor, [session] { session->start(); });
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

int HttpFront::listen(const std::string& host, int port, std::shared_ptr<TlsContext> tls,
                      std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot resolve " + host;
        return -1;
    }
    int fd = -1;
    int family = AF_INET;
    for (addrinfo* at = found; at && fd < 0; at = at->ai_next) {
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0)
            continue;
        // No SO_REUSEPORT: a second server on the same port must fail, not share it.
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (::bind(fd, at->ai_addr, at->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            fd = -1;
        }
        family = at->ai_family;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port);
        return -1;
    }
    FrontShared::Listener listener;
    net::io_context& context = *m_shared->contexts.front();
    listener.acceptor = std::make_unique<tcp::acceptor>(context);
    beast::error_code assigned;
    listener.acceptor->assign(family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, assigned);
    if (assigned) {
        ::close(fd);
        error = "cannot listen on " + host + ":" + std::to_string(port);
        return -1;
    }
    listener.pause = std::make_unique<net::steady_timer>(context);
    if (tls) {
        // The context shares the loaded certificate and key.
        SSL_CTX_up_ref(tls->get());
        listener.tls = std::make_shared<net::ssl::context>(tls->get());
    }
    const int bound = listener.acceptor->local_endpoint(assigned).port();
    m_shared->listeners.push_back(std::move(listener));
    return bound;
}

void HttpFront::start() {
    FrontShared& shared = *m_shared;
    for (std::size_t i = 0; i < shared.listeners.size(); ++i)
        net::post(*shared.contexts.front(), [&shared, i] { shared.accept(i); });
    for (std::size_t i = 0; i < shared.contexts.size(); ++i) {
        net::io_context& context = *shared.contexts[i];
        shared.guards.push_back(net::make_work_guard(context));
        shared.logTimers.push_back(std::make_unique<net::steady_timer>(context));
        net::post(context, [&shared, i] { shared.flushLogs(i); });
        shared.threads.emplace_back([&context] {
            context.run();
            flushLog();
        });
    }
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
