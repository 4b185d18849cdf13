// server-load URL [--clients N] [--seconds S] [--slow N] [--normal N] [--only TEXT] [--mode M]: a load test
// of a running qingluan-server on loopback, with its own small HTTP client so the client costs little of the
// machine it shares with the server.
//
// 1. Each page with N clients (default 20), first on kept-alive connections, then with a fresh
//    connection per request: requests/s, latency percentiles, failures, and the ratio to the
//    trivial page /health on the same server (the floor of the HTTP layer).
// 2. The data page and the query page with 50 normal clients (--normal), without and then with
//    200 slow clients (--slow) that hold connections open sending one header line every two
//    seconds from other loopback addresses (127.0.0.2 to 127.0.0.9, as other hosts would): the
//    throughput with them as a ratio of the throughput without.
//
// --only TEXT measures only the pages whose name holds TEXT (and /health, the floor) and skips
// part 2; --mode kept-alive or --mode fresh measures only that kind of connection. A comparison
// of two servers (bench/server_baseline.sh) takes each figure of both in turn this way.
//
// Start the server first, e.g. `qingluan-server --listen 127.0.0.1:8360 --data /tmp/d 2>/dev/null`.

#include "net/query_layout.h"
#include "net/scramble.h"
#include "ql_build_settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int g_port = 0;

int connectFrom(const char* source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    const timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (source) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, source, &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(g_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One HTTP/1.1 connection that is kept alive, or renewed for each request when `fresh`.
class Client {
  public:
    explicit Client(bool fresh) : m_fresh(fresh) {}
    ~Client() { drop(); }

    // Sends the request and reads the whole reply; false on a transport failure.
    bool exchange(const std::string& method, const std::string& target, const std::string& body, int& status,
                  std::string& reply) {
        if (m_fd < 0 && (m_fd = connectFrom(nullptr)) < 0)
            return false;
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (m_fresh)
            request += "Connection: close\r\n";
        if (method == "POST")
            request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n";
        request += "\r\n" + body;
        const bool ok = ::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                            static_cast<ssize_t>(request.size()) &&
                        readReply(status, reply);
        if (!ok || m_fresh)
            drop();
        return ok;
    }

  private:
    bool readReply(int& status, std::string& reply) {
        std::size_t headEnd = std::string::npos;
        while ((headEnd = m_buffer.find("\r\n\r\n")) == std::string::npos)
            if (!fill())
                return false;
        status = m_buffer.size() > 12 ? std::atoi(m_buffer.c_str() + 9) : 0;
        std::string head = m_buffer.substr(0, headEnd);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const std::size_t at = head.find("content-length:");
        const std::size_t length =
            at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 15, nullptr, 10);
        while (m_buffer.size() < headEnd + 4 + length)
            if (!fill())
                return false;
        reply = m_buffer.substr(headEnd + 4, length);
        m_buffer.erase(0, headEnd + 4 + length);
        return true;
    }
    bool fill() {
        char piece[65536];
        const ssize_t n = ::recv(m_fd, piece, sizeof piece, 0);
        if (n <= 0)
            return false;
        m_buffer.append(piece, static_cast<std::size_t>(n));
        return true;
    }
    void drop() {
        // A reset instead of a close: the client keeps no TIME_WAIT, so a run of fresh
        // connections measures the server rather than the supply of local ports.
        const linger reset{1, 0};
        if (m_fd >= 0 && m_fresh)
            setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_buffer.clear();
    }

    bool m_fresh;
    int m_fd = -1;
    std::string m_buffer;
};

// One unit of work of a client: one request, or the two of a query; the requests it made.
using Work = std::function<int(Client&, std::mt19937&, bool& ok)>;

int getPage(Client& client, const std::string& target, bool& ok, std::size_t minimum = 1) {
    int status = 0;
    std::string body;
    ok = client.exchange("GET", target, {}, status, body) && status == 200 && body.size() >= minimum;
    return 1;
}

// The program's query: a token, then the scrambled request.
int queryRound(Client& client, std::mt19937& random, bool& ok) {
    const std::string page(ql::build::kQueryPagePath);
    int status = 0;
    std::string token;
    ok = client.exchange("GET", page + "?a=5", {}, status, token) && status == 200;
    if (!ok)
        return 1;
    const std::string inner =
        ql::composeQueryRequest({std::string(ql::build::kQueryDatabase),
                                 "select 版本号,更新URL,备用1,首页底部 from BZ where id=1", token, ""});
    const std::string post =
        "a=B&m=" + ql::scrambleParameter(inner, ql::build::kDefaultScrambleOffset, random);
    std::string reply;
    ok = client.exchange("POST", page, post, status, reply) && status == 200 &&
         ql::parseQueryReply(reply).code == 1;
    return 2;
}

struct Figures {
    double requestsPerSecond = 0;
    double p50 = 0, p99 = 0, max = 0; // milliseconds per unit of work
    long failures = 0;
};

Figures run(const Work& work, int clients, bool fresh, double seconds) {
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<long> requests{0}, failures{0};
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Client client(fresh);
            std::mt19937 random(static_cast<unsigned>(c));
            std::vector<double> mine;
            long made = 0, failed = 0;
            while (Clock::now() < end) {
                const Clock::time_point begin = Clock::now();
                bool ok = false;
                made += work(client, random, ok);
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                if (!ok)
                    ++failed;
            }
            requests += made;
            failures += failed;
            const std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    for (std::thread& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double p) {
        return latencies.empty()
                   ? 0.0
                   : latencies[static_cast<std::size_t>(p * static_cast<double>(latencies.size() - 1))];
    };
    return {static_cast<double>(requests) / elapsed, at(0.5), at(0.99), at(1.0), failures};
}

// Slow clients from other loopback addresses: each sends a request line, then one header line
// every two seconds, and opens a new connection when the server ends one.
class SlowClients {
  public:
    explicit SlowClients(int count) : m_count(count) {
        if (count > 0)
            m_thread = std::thread([this] { loop(); });
    }
    ~SlowClients() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    int held() const { return m_held.load(); }

  private:
    void loop() {
        m_fds.assign(static_cast<std::size_t>(m_count), -1);
        Clock::time_point nextLine = Clock::now();
        while (!m_stop) {
            const bool lineDue = Clock::now() >= nextLine;
            int held = 0;
            for (std::size_t i = 0; i < m_fds.size(); ++i) {
                int& fd = m_fds[i];
                if (fd >= 0 && lineDue &&
                    ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT) != 11) {
                    ::close(fd);
                    fd = -1;
                }
                if (fd < 0) {
                    char source[32];
                    std::snprintf(source, sizeof source, "127.0.0.%zu", 2 + i % 8);
                    if ((fd = connectFrom(source)) >= 0)
                        ::send(fd, "GET /ql/1.asp?c=cqssc&j=1 HTTP/1.1\r\n", 36, MSG_NOSIGNAL);
                }
                held += fd >= 0;
            }
            m_held = held;
            if (lineDue)
                nextLine = Clock::now() + std::chrono::seconds(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    int m_count;
    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_held{0};
    std::thread m_thread;
};

void print(const char* page, const char* mode, const Figures& f, double floor) {
    std::printf("%-22s %-11s %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  max %7.2f ms  failures %ld  ratio to "
                "/health %.2f\n",
                page, mode, f.requestsPerSecond, f.p50, f.p99, f.max, f.failures,
                floor > 0 ? f.requestsPerSecond / floor : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: server-load URL [--clients N] [--seconds S] [--slow N] [--normal N] "
                             "[--only TEXT] [--mode M]\n");
        return 2;
    }
    const std::string base = argv[1];
    if (base.rfind("http://127.0.0.1:", 0) != 0) {
        std::fprintf(stderr, "error: only http://127.0.0.1:PORT is load-tested\n");
        return 2;
    }
    g_port = std::atoi(base.c_str() + 17);
    int clients = 20, slow = 200, normal = 50;
    double seconds = 3;
    std::string only, mode;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (option == "--only")
            only = argv[i + 1];
        else if (option == "--mode" &&
                 (std::string_view(argv[i + 1]) == "kept-alive" || std::string_view(argv[i + 1]) == "fresh"))
            mode = argv[i + 1];
        else if (option == "--clients")
            clients = std::max(1, static_cast<int>(value));
        else if (option == "--seconds")
            seconds = std::clamp(value, 0.5, 300.0);
        else if (option == "--slow")
            slow = std::max(0, static_cast<int>(value));
        else if (option == "--normal")
            normal = std::max(1, static_cast<int>(value));
        else {
            std::fprintf(stderr, "error: unknown option %s\n", option.c_str());
            return 2;
        }
    }

    const std::string data(ql::build::kDataPagePath);
    const std::string query(ql::build::kQueryPagePath);
    const struct {
        const char* name;
        Work work;
    } pages[] = {
        {"/health (trivial)", [](Client& c, std::mt19937&, bool& ok) { return getPage(c, "/health", ok); }},
        {"data page j=100",
         [&](Client& c, std::mt19937&, bool& ok) { return getPage(c, data + "?c=cqssc&j=100", ok, 1000); }},
        {"data page j=1",
         [&](Client& c, std::mt19937&, bool& ok) { return getPage(c, data + "?c=cqssc&j=1", ok, 20); }},
        {"query token",
         [&](Client& c, std::mt19937&, bool& ok) { return getPage(c, query + "?a=5", ok, 20); }},
        {"query (token + POST)", queryRound},
        {"time service A",
         [](Client& c, std::mt19937&, bool& ok) { return getPage(c, "/getSysTime.do", ok, 20); }},
    };

    std::printf("qingluan-server at %s, %u cores, %d clients, %.1f s per figure\n", base.c_str(),
                std::thread::hardware_concurrency(), clients, seconds);
    long failures = 0;
    for (const bool fresh : {false, true}) {
        if (!mode.empty() && (mode == "fresh") != fresh)
            continue;
        double floor = 0;
        for (const auto& page : pages) {
            if (floor != 0 && std::string_view(page.name).find(only) == std::string_view::npos)
                continue;
            const Figures f = run(page.work, clients, fresh, seconds);
            if (floor == 0)
                floor = f.requestsPerSecond;
            print(page.name, fresh ? "fresh" : "kept-alive", f, floor);
            failures += f.failures;
        }
    }

    if (!only.empty() || !mode.empty()) {
        std::printf("failures %ld\n", failures);
        return failures == 0 ? 0 : 1;
    }

    // The program's mix: data page and query rounds in turn, kept alive as libcurl keeps them.
    const Work mix = [&](Client& c, std::mt19937& random, bool& ok) {
        thread_local long turn = 0;
        return ++turn % 2 ? getPage(c, data + "?c=cqssc&j=100", ok, 1000) : queryRound(c, random, ok);
    };
    const Figures quiet = run(mix, normal, false, seconds);
    Figures loaded;
    int held = 0;
    {
        SlowClients slowClients(slow);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        loaded = run(mix, normal, false, seconds);
        held = slowClients.held();
    }
    std::printf(
        "%d normal clients, data page and query: %.0f req/s (p99 %.2f ms) without slow clients, %.0f req/s "
        "(p99 %.2f ms, max %.2f ms) with %d slow clients holding connections: ratio %.2f\n",
        normal, quiet.requestsPerSecond, quiet.p99, loaded.requestsPerSecond, loaded.p99, loaded.max, held,
        quiet.requestsPerSecond > 0 ? loaded.requestsPerSecond / quiet.requestsPerSecond : 0.0);
    failures += quiet.failures + loaded.failures;
    std::printf("failures %ld\n", failures);
    return failures == 0 ? 0 : 1;
}
