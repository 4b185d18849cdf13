#include "server/http_front.h"

#include "server/http_connection.h"
#include "server/tls_context.h"
#include "server/worker_pool.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace ql {

namespace {

constexpr std::uint64_t kWakeKey = 0;
constexpr std::uint64_t kFirstConnectionKey = 1ULL << 32; // keys below are listeners (1 + index)
constexpr auto kSweepInterval = std::chrono::milliseconds(100);
constexpr std::string_view kBusyReply = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; "
                                        "charset=utf-8\r\nContent-Length: 20\r\nConnection: close\r\n\r\n"
                                        "error: server busy\r\n";

// The client's address without its port, as the key of the per-address count.
std::string peerKey(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        return std::string(reinterpret_cast<const char*>(&in.sin_addr), sizeof in.sin_addr);
    }
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        return std::string(reinterpret_cast<const char*>(&in6.sin6_addr), sizeof in6.sin6_addr);
    }
    return {};
}

} // namespace

struct HttpFront::Shared {
    HttpHandler& handler;
    FrontOptions options;
    WorkerPool pool;

    struct Listener {
        int fd = -1;
        std::shared_ptr<TlsContext> tls;
    };
    std::vector<Listener> listeners;

    std::mutex addressMutex;
    std::map<std::string, int> perAddress;
    int open = 0;

    std::atomic<bool> stopping{false};

    Shared(HttpHandler& h, FrontOptions o) : handler(h), options(o), pool(o.workers, o.maxQueued) {}

    // Counts a new connection in; false when its address or the whole server is at its limit.
    bool admit(const std::string& key) {
        const std::lock_guard lock(addressMutex);
        int& count = perAddress[key];
        if (open >= options.maxConnections || count >= options.perAddress) {
            if (count == 0)
                perAddress.erase(key);
            return false;
        }
        ++count;
        ++open;
        return true;
    }

    void release(const std::string& key) {
        const std::lock_guard lock(addressMutex);
        const auto it = perAddress.find(key);
        if (it != perAddress.end() && --it->second <= 0)
            perAddress.erase(it);
        --open;
    }
};

// One socket thread: its epoll set, its connections, the replies that workers hand back.
class HttpFront::Loop : public ConnectionHost {
  public:
    explicit Loop(Shared& shared) : m_shared(shared) {
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = kWakeKey;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
    }
    ~Loop() override {
        m_connections.clear();
        ::close(m_wake);
        ::close(m_epoll);
    }

    void start() {
        for (std::size_t i = 0; i < m_shared.listeners.size(); ++i) {
            epoll_event event{};
            event.events = EPOLLIN | EPOLLEXCLUSIVE;
            event.data.u64 = 1 + i;
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_shared.listeners[i].fd, &event);
        }
        m_thread = std::thread([this] { run(); });
    }

    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }

    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }

    const FrontOptions& options() const override { return m_shared.options; }
    HttpHandler& handler() override { return m_shared.handler; }

    bool toWorker(Connection& connection, IncomingRequest request) override {
        const std::uint64_t id = connection.id();
        const std::size_t listener = connection.listener();
        auto shared = std::make_shared<IncomingRequest>(std::move(request));
        return m_shared.pool.submit([this, id, listener, shared] {
            HttpReply reply;
            try {
                reply = m_shared.handler.work(*shared, listener);
            } catch (...) {
                reply = m_shared.handler.refusal(500, shared->path);
            }
            {
                const std::lock_guard lock(m_postedMutex);
                m_posted.emplace_back(id, std::move(reply));
            }
            wake();
        });
    }

    const std::string& date() override {
        const std::time_t now = std::time(nullptr);
        if (now != m_dateSecond) {
            m_dateSecond = now;
            m_date = httpDate(now);
        }
        return m_date;
    }

    void log(std::string_view method, std::string_view path, int status, std::size_t bytes,
             double milliseconds) override {
        char tail[64];
        std::snprintf(tail, sizeof tail, " %d %zu %.2fms\n", status, bytes, milliseconds);
        m_log.append(method).append(" ").append(path).append(tail);
    }

  private:
    void run() {
        epoll_event events[256];
        auto lastSweep = Connection::Clock::now();
        while (!m_shared.stopping.load()) {
            const int n = epoll_wait(m_epoll, events, 256, static_cast<int>(kSweepInterval.count()));
            const auto now = Connection::Clock::now();
            for (int i = 0; i < n; ++i) {
                const std::uint64_t key = events[i].data.u64;
                if (key == kWakeKey)
                    takePosted(now);
                else if (key < kFirstConnectionKey)
                    accept(key - 1, now);
                else if (const auto it = m_connections.find(key); it != m_connections.end())
                    if (!it->second->progress(now))
                        remove(it);
            }
            if (now - lastSweep >= kSweepInterval) {
                lastSweep = now;
                sweep(now);
            }
            flushLog();
        }
        while (!m_connections.empty())
            remove(m_connections.begin());
        flushLog();
    }

    void accept(std::size_t listener, Connection::Clock::time_point now) {
        for (int accepted = 0; accepted < 64; ++accepted) {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            const int fd = accept4(m_shared.listeners[listener].fd, reinterpret_cast<sockaddr*>(&address),
                                   &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            std::string key = peerKey(address);
            if (!m_shared.admit(key)) {
                [[maybe_unused]] const ssize_t n =
                    ::send(fd, kBusyReply.data(), kBusyReply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ::close(fd);
                continue;
            }
            const int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            SSL* ssl = nullptr;
            if (const auto& tls = m_shared.listeners[listener].tls; tls && !(ssl = SSL_new(tls->get()))) {
                ::close(fd);
                m_shared.release(key);
                continue;
            }
            const std::uint64_t id = m_nextId++;
            auto connection = std::make_unique<Connection>(*this, fd, id, listener, ssl, now);
            epoll_event event{};
            event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
            event.data.u64 = id;
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
            m_keys.emplace(id, std::move(key));
            auto [it, inserted] = m_connections.emplace(id, std::move(connection));
            if (!it->second->progress(now))
                remove(it);
        }
    }

    void takePosted(Connection::Clock::time_point now) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
        std::vector<std::pair<std::uint64_t, HttpReply>> posted;
        {
            const std::lock_guard lock(m_postedMutex);
            posted.swap(m_posted);
        }
        for (auto& [id, reply] : posted)
            if (const auto it = m_connections.find(id); it != m_connections.end())
                if (!it->second->deliver(std::move(reply), now))
                    remove(it);
    }

    void sweep(Connection::Clock::time_point now) {
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            auto next = std::next(it);
            if (now >= it->second->deadline() && !it->second->expire(now))
                remove(it);
            it = next;
        }
    }

    using Connections = std::unordered_map<std::uint64_t, std::unique_ptr<Connection>>;
    void remove(Connections::iterator it) {
        const auto key = m_keys.find(it->first);
        if (key != m_keys.end()) {
            m_shared.release(key->second);
            m_keys.erase(key);
        }
        m_connections.erase(it); // closes the socket, which leaves the epoll set with it
    }

    void flushLog() {
        std::size_t at = 0;
        while (at < m_log.size()) {
            const ssize_t n = ::write(STDERR_FILENO, m_log.data() + at, m_log.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        m_log.clear();
    }

    Shared& m_shared;
    int m_epoll = -1;
    int m_wake = -1;
    std::thread m_thread;
    Connections m_connections;
    std::unordered_map<std::uint64_t, std::string> m_keys; // the per-address key of each connection
    std::uint64_t m_nextId = kFirstConnectionKey;
    std::mutex m_postedMutex;
    std::vector<std::pair<std::uint64_t, HttpReply>> m_posted;
    std::time_t m_dateSecond = 0;
    std::string m_date;
    std::string m_log;
};

HttpFront::HttpFront(HttpHandler& handler, FrontOptions options)
    : m_shared(std::make_unique<Shared>(handler, options)) {}

HttpFront::~HttpFront() {
    stop();
    for (const Shared::Listener& listener : m_shared->listeners)
        ::close(listener.fd);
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
    for (addrinfo* at = found; at && fd < 0; at = at->ai_next) {
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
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
    }
    freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port);
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_shared->listeners.push_back({fd, std::move(tls)});
    return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

void HttpFront::start() {
    for (int i = 0; i < std::max(1, m_shared->options.socketThreads); ++i)
        m_loops.push_back(std::make_unique<Loop>(*m_shared));
    for (auto& loop : m_loops)
        loop->start();
}

void HttpFront::stop() {
    m_shared->stopping = true;
    for (auto& loop : m_loops)
        loop->wake();
    for (auto& loop : m_loops)
        loop->join();
    m_shared->pool.stop();
    m_loops.clear();
}

} // namespace ql
