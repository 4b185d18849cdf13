/*
 * Drives one client connection, plain or over OpenSSL, through three phases: Reading collects
 * bytes in m_in until a whole request is there, Working waits for a worker's reply through
 * deliver, and Lingering drops input after a graceful close. progress loops over flush,
 * takeRequest and readSome until the socket would block or the connection ends, so a queued reply
 * always goes out before the next request is read. deadline picks the timeout from what is
 * pending, and the owner calls expire once it passes. flush writes m_outHead and the shared body,
 * counting m_sent across both.
 */
#include "server/http_connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ql {

namespace {

// How long a closing connection still takes (and drops) what the client sends, so that the
// client reads the refusal instead of a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kReadPiece = 16384;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

double millisecondsSince(Connection::Clock::time_point start, Connection::Clock::time_point now) {
    return std::chrono::duration<double, std::milli>(now - start).count();
}

} // namespace

Connection::Connection(ConnectionHost& host, int fd, std::uint64_t id, std::size_t listener, SSL* ssl,
                       Clock::time_point now)
    : m_host(host), m_fd(fd), m_id(id), m_listener(listener), m_ssl(ssl), m_activity(now),
      m_sendProgress(now) {
    // The socket's bytes go through the SSL object, which takes the server side of the handshake.
    if (m_ssl) {
        SSL_set_fd(m_ssl, m_fd);
        SSL_set_accept_state(m_ssl);
    }
}

Connection::~Connection() {
    if (m_ssl)
        SSL_free(m_ssl);
    ::close(m_fd);
}

bool Connection::handshaking() const {
    return m_ssl && !SSL_is_init_finished(m_ssl);
}

Connection::Clock::time_point Connection::deadline() const {
    const FrontOptions& options = m_host.options();
    // An unfinished send gets the send time from the last byte the client took, whatever the
    // phase.
    if (m_sent < m_outHead.size() + (m_outBody ? m_outBody->size() : 0))
        return m_sendProgress + options.sendTime;
    switch (m_phase) {
    case Phase::Working:
        return Clock::time_point::max();
    case Phase::Lingering:
        return m_activity + kLingerTime;
    case Phase::Reading:
        break;
    }
    // A request with bytes received, or an unfinished handshake, gets the request time; an empty
    // buffer waits the idle time from the last reply.
    const bool partial = !m_in.empty() || handshaking();
    return m_activity + (partial ? options.requestTime : options.idleTime);
}

bool Connection::expire(Clock::time_point now) {
    const bool sending = m_sent < m_outHead.size() + (m_outBody ? m_outBody->size() : 0);
    // False ends the connection without a reply: an idle wait, a linger, a stalled send and,
    // below, a stalled handshake all just close; only a partly received request gets a 408.
    if (sending || m_phase != Phase::Reading || (m_in.empty() && !handshaking()))
        return false; // idle, lingering, or a client that takes no reply
    if (handshaking())
        return false;
    refuse(408, "the request did not arrive in time", now);
    return progress(now);
}

bool Connection::progress(Clock::time_point now) {
    for (;;) {
        const Io sent = flush(now);
        if (sent == Io::End)
            return false;
        if (sent == Io::Wait)
            return true;
        if (m_closeAfterReply && m_phase != Phase::Lingering) {
            // A graceful close: no more replies. When the client may still be sending (a refused
            // request), its bytes are taken and dropped for a while, so that it reads the refusal
            // instead of a reset; otherwise the connection ends at once.
            if (m_ssl)
                SSL_shutdown(m_ssl);
            ::shutdown(m_fd, SHUT_WR);
            // With no refusal and no buffered input, the connection ends at once when the client
            // has nothing more waiting (a peek, or SSL_pending under TLS); otherwise it lingers.
            if (!m_refused && m_in.empty()) {
                char probe;
                const long got =
                    m_ssl ? SSL_pending(m_ssl) : ::recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
                if (got <= 0)
                    return false;
            }
            m_phase = Phase::Lingering;
            m_activity = now;
        }
        if (m_phase == Phase::Working)
            return true;
        if (m_phase == Phase::Lingering)
            return discard(now);
        // After each request taken the loop runs again, to flush its reply and look for a
        // pipelined request already in m_in.
        if (takeRequest(now))
            continue;
        if (m_closeAfterReply || m_sent < m_outHead.size())
            continue; // a refusal or a 100 Continue to send first
        const Io read = readSome(now);
        if (read == Io::End)
            return false;
        if (read == Io::Wait)
            return true;
    }
}

Connection::Io Connection::readSome(Clock::time_point now) {
    char piece[kReadPiece];
    // Taken before the read: only the first byte after an empty buffer restarts m_activity, so a
    // slow request cannot push its own deadline forward.
    const bool wasEmpty = m_in.empty() && !handshaking();
    long got = 0;
    if (m_ssl) {
        ERR_clear_error();
        const int n = SSL_read(m_ssl, piece, sizeof piece);
        if (n <= 0) {
            const int error = SSL_get_error(m_ssl, n);
            return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? Io::Wait : Io::End;
        }
        got = n;
    } else {
        got = ::recv(m_fd, piece, sizeof piece, 0);
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Io::Wait : Io::End;
        if (got == 0)
            return Io::End;
    }
    if (wasEmpty)
        m_activity = now; // the request's deadline runs from its first byte
    m_in.append(piece, static_cast<std::size_t>(got));
    return Io::Progress;
}

bool Connection::takeRequest(Clock::time_point now) {
    const FrontOptions& options = m_host.options();
    if (!m_headRead) {
        // The head is read again only when a line has ended since, so a client that sends a
        // byte at a time costs a look at that byte.
        if (m_in.find('\n', m_scanned) == std::string::npos && m_in.size() <= options.limits.maxHeadBytes) {
            m_scanned = m_in.size();
            return false;
        }
        m_scanned = m_in.size();
        // Past maxHeadBytes the head is parsed even without a new line, so the head reader sees an
        // overlong head at once.
        const HeadReading head = readRequestHead(m_in, options.limits, m_request);
        if (head.outcome == HeadReading::Outcome::NeedMore)
            return false;
        if (head.outcome == HeadReading::Outcome::Refused) {
            refuse(head.status, head.reason, now);
            return false;
        }
        m_headRead = true;
        m_headLength = head.headLength;
        m_continueSent = false;
    }
    // Example: a 200-byte head with Content-Length 50 waits until m_in holds 250 bytes.
    if (m_in.size() < m_headLength + m_request.contentLength) {
        if (m_request.expectContinue && !m_continueSent) {
            m_continueSent = true;
            // The interim reply goes out with no body; progress flushes it before reading on.
            m_outHead.assign(kContinue);
            m_outBody.reset();
            m_sent = 0;
            m_sendProgress = now;
        }
        return false;
    }
    m_request.body = m_in.substr(m_headLength, m_request.contentLength);
    // Bytes after the body stay in m_in as the start of the next pipelined request.
    m_in.erase(0, m_headLength + m_request.contentLength);
    m_headRead = false;
    m_scanned = 0;

    // Copied now because m_request is moved to the worker below, and the reply head and log line
    // still need these.
    m_method = m_request.method;
    m_path = m_request.path;
    m_keepAlive = m_request.keepAlive;
    m_minorVersion = m_request.minorVersion;
    m_answerStart = now;
    HttpHandler& handler = m_host.handler();
    if (std::optional<HttpReply> reply = handler.answer(m_request, m_listener)) {
        queueReply(*reply, now);
        return true;
    }
    m_phase = Phase::Working;
    if (m_host.toWorker(*this, std::move(m_request)))
        return true;
    // No worker took it, so the connection returns to reading and answers 503 itself.
    m_phase = Phase::Reading;
    queueReply(handler.refusal(503, m_path), now);
    return true;
}

void Connection::refuse(int status, std::string_view reason, Clock::time_point now) {
    (void)reason; // the status says enough in the log; the reason is for tests of the head reader
    // The request line may have been read before the refusal.
    m_method = m_request.method.empty() ? "-" : m_request.method;
    // Both stay "-" when no request line was read, and the refusal then gets an empty path.
    m_path = m_request.method.empty() ? "-" : m_request.path;
    m_keepAlive = false;
    m_minorVersion = 1;
    m_answerStart = now;
    m_headRead = false;
    // Buffered input goes with the refused request; m_refused makes the close linger to drop what
    // the client still sends.
    m_in.clear();
    m_scanned = 0;
    m_refused = true;
    queueReply(m_host.handler().refusal(status, m_path == "-" ? std::string_view() : m_path), now);
}

bool Connection::deliver(HttpReply reply, Clock::time_point now) {
    // A reply arriving when no request is in work is ignored.
    if (m_phase != Phase::Working)
        return true;
    m_phase = Phase::Reading;
    queueReply(reply, now);
    return progress(now);
}

void Connection::queueReply(const HttpReply& reply, Clock::time_point now) {
    const std::string unsent =
        m_sent < m_outHead.size() && !m_outBody ? m_outHead.substr(m_sent) : std::string(); // a 100 Continue
    m_outHead = unsent + replyHead(reply, m_keepAlive, m_minorVersion, m_host.date());
    // HEAD replies send only the head, while the log still gets the body size.
    m_outBody = m_method == "HEAD" ? nullptr : reply.body;
    m_sent = 0;
    m_sendProgress = now;
    if (!m_keepAlive)
        m_closeAfterReply = true;
    m_host.log(m_method, m_path, reply.status, reply.bodySize(),
               millisecondsSince(m_answerStart, Clock::now()));
}

Connection::Io Connection::flush(Clock::time_point now) {
    const std::size_t bodySize = m_outBody ? m_outBody->size() : 0;
    const std::size_t total = m_outHead.size() + bodySize;
    while (m_sent < total) {
        long n = 0;
        if (m_ssl) {
            const bool inHead = m_sent < m_outHead.size();
            const char* data =
                inHead ? m_outHead.data() + m_sent : m_outBody->data() + (m_sent - m_outHead.size());
            // Under TLS each write stays within the head or within the body and is capped at 1
            // MiB, since SSL_write takes one buffer and an int length.
            const std::size_t left = inHead ? m_outHead.size() - m_sent : total - m_sent;
            ERR_clear_error();
            const int written =
                SSL_write(m_ssl, data, static_cast<int>(std::min<std::size_t>(left, 1 << 20)));
            if (written <= 0) {
                const int error = SSL_get_error(m_ssl, written);
                return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? Io::Wait : Io::End;
            }
            n = written;
        } else {
            // Head and body in one call, so that a small reply is one segment.
            iovec parts[2];
            int count = 0;
            if (m_sent < m_outHead.size())
                parts[count++] = {const_cast<char*>(m_outHead.data() + m_sent), m_outHead.size() - m_sent};
            const std::size_t bodySent = m_sent > m_outHead.size() ? m_sent - m_outHead.size() : 0;
            if (bodySize > bodySent)
                parts[count++] = {const_cast<char*>(m_outBody->data() + bodySent), bodySize - bodySent};
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = static_cast<std::size_t>(count);
            // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
            n = ::sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Io::Wait : Io::End;
        }
        m_sent += static_cast<std::size_t>(n);
        m_sendProgress = now;
    }
    if (total > 0) {
        m_outHead.clear();
        m_outBody.reset();
        m_sent = 0;
        if (m_phase == Phase::Reading && m_in.empty())
            m_activity = now; // the idle wait starts
    }
    return Io::Progress;
}

bool Connection::discard(Clock::time_point now) {
    char piece[kReadPiece];
    for (;;) {
        const long got = m_ssl ? SSL_read(m_ssl, piece, sizeof piece) : ::recv(m_fd, piece, sizeof piece, 0);
        if (got > 0)
            continue;
        if (m_ssl) {
            const int error = SSL_get_error(m_ssl, static_cast<int>(got));
            // Under TLS the linger goes on while the library waits for bytes; expire ends it once
            // the deadline passes.
            return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
        }
        // A plain socket lingers only while nothing is ready and two seconds from m_activity have
        // not passed; end of stream or an error ends it.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) &&
               now < m_activity + kLingerTime;
    }
}

} // namespace ql
