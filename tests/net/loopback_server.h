#pragma once
// A small HTTP server on 127.0.0.1 for wire tests: one connection at a time, each request read
// whole (header and Content-Length body), answered by a handler with canned bytes. An empty
// answer keeps the connection open and silent until the server stops. An answer may end in any
// number of filler bytes, sent piece by piece until the client hangs up, so that a test can offer
// a reply far larger than it could hold.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ql::test {

class LoopbackServer {
  public:
    struct Reply {
        Reply(std::string bytes) : head(std::move(bytes)) {} // NOLINT: canned bytes are a reply
        Reply(const char* bytes) : head(bytes) {}            // NOLINT
        // A 200 answer with a body of `bytes` filler bytes, its length announced or not (then the
        // body ends when the connection does).
        static Reply filled(std::uint64_t bytes, bool announced) {
            Reply reply("HTTP/1.1 200 OK\r\n" +
                        (announced ? "Content-Length: " + std::to_string(bytes) + "\r\n" : std::string()) +
                        "Connection: close\r\n\r\n");
            reply.filler = bytes;
            return reply;
        }
        bool empty() const { return head.empty() && filler == 0; }

        std::string head;
        std::uint64_t filler = 0; // bytes of 'x' after `head`
    };
    using Handler = std::function<Reply(const std::string& request)>;

    explicit LoopbackServer(Handler handler) : m_handler(std::move(handler)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0)
            std::abort();
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~LoopbackServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    int port() const { return m_port; }
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    std::vector<std::string> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // A complete answer with the given status line, extra header lines and body.
    static std::string answer(const std::string& body, const std::string& headers = "",
                              const std::string& status = "200 OK") {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }

    // A port on 127.0.0.1 with nothing listening on it.
    static int closedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

  private:
    bool waitReadable(int fd) {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }

    static std::size_t expectedLength(const std::string& request, std::size_t headerEnd) {
        std::string lower = request.substr(0, headerEnd);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lower.find("\r\ncontent-length:");
        if (at == std::string::npos)
            return headerEnd + 4;
        return headerEnd + 4 + std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    }

    // Sends the head, then the filler until it is all sent, the client has gone or the server stops.
    void sendReply(int connection, const Reply& reply) {
        if (::send(connection, reply.head.data(), reply.head.size(), MSG_NOSIGNAL) < 0)
            return;
        const std::string piece(65536, 'x');
        for (std::uint64_t left = reply.filler; left > 0 && !m_stop;) {
            pollfd p{connection, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t sent = ::send(connection, piece.data(),
                                        static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size())),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (sent <= 0)
                return;
            left -= static_cast<std::uint64_t>(sent);
        }
    }

    void serve() {
        while (waitReadable(m_listener)) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            std::string request;
            std::size_t headerEnd = std::string::npos;
            char piece[4096];
            while (headerEnd == std::string::npos || request.size() < expectedLength(request, headerEnd)) {
                if (!waitReadable(connection))
                    break;
                const ssize_t got = ::recv(connection, piece, sizeof piece, 0);
                if (got <= 0)
                    break;
                request.append(piece, static_cast<std::size_t>(got));
                headerEnd = request.find("\r\n\r\n");
            }
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            const Reply reply = m_handler(request);
            if (reply.empty()) {
                while (!m_stop) // silent: hold the connection until the server stops
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else {
                sendReply(connection, reply);
            }
            ::close(connection);
        }
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace ql::test
