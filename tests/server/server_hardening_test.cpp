// The server against hostile clients: each request that could cost it time or memory gets a
// clear refusal within a bound, while a normal client keeps being answered within a second.

#include "support/server_process.h"

#include "net/query_layout.h"
#include "net/scramble.h"
#include "ql_build_settings.h"
#include "server/remote_table.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <random>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ql::test {
namespace {

// The offset queryBody scrambles with; queries that the tests expect to answer with code 1 show
// the server reads them with the same offset.
constexpr int kOffset = 357;
constexpr double kCpuBound = 1.0;         // seconds of processor time per reproduction
// 64 << 10 KB is 64 MB.
constexpr long kMemoryBoundKb = 64 << 10; // extra resident memory per reproduction

// NormalClient counts any reply to this page other than a 200 with at least 1000 bytes as a
// failure.
const std::string kDataPage = std::string(build::kDataPagePath) + "?c=cqssc&j=100";

std::string queryBody(const std::string& token, const std::string& sql) {
    // Seeded with 5 once, so the scrambled bytes follow one fixed sequence across calls.
    static std::mt19937 random(5);
    return "a=B&m=" +
           scrambleParameter(composeQueryRequest({std::string(build::kQueryDatabase), sql, token, ""}),
                             kOffset, random);
}

// A client that asks for the data page every 100 ms and notes its slowest answer.
class NormalClient {
  public:
    explicit NormalClient(std::string url) : m_url(std::move(url)) {
        // The thread runs until finish(); each round times one httpGet, keeps the largest time,
        // counts failures and answers, then sleeps 100 ms.
        m_thread = std::thread([this] {
            while (!m_stop) {
                const auto start = std::chrono::steady_clock::now();
                const HttpAnswer answer = httpGet(m_url);
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // Only this thread writes m_slowest, so a load followed by a store is enough to
                // keep the maximum.
                m_slowest = std::max(m_slowest.load(), seconds);
                m_failures += answer.status != 200 || answer.body.size() < 1000;
                ++m_answers;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    // finish can be called twice: after the first join, joinable is false, so the destructor does
    // nothing more.
    ~NormalClient() { finish(); }
    void finish() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double slowest() const { return m_slowest; }
    int failures() const { return m_failures; }
    int answers() const { return m_answers; }

  private:
    std::string m_url;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_slowest{0};
    std::atomic<int> m_failures{0}, m_answers{0};
    std::thread m_thread;
};

class ServerHardening : public testing::Test {
  protected:
    void SetUp() override {
        // A folder named after the test, so each test starts from its own data.
        m_data = temporaryFolder("hardening-" +
                                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        startServer({});
    }

    // The server with `options` on top of the usual ones, and the normal client.
    void startServer(const std::vector<std::string>& options) {
        // The client is dropped before the server it polls; resetting both lets a test restart the
        // server with other options.
        m_normal.reset();
        m_server.reset();
        // Port 0 lets the system pick a free port; url() and port() give the one in use.
        std::vector<std::string> arguments{"--listen", "127.0.0.1:0", "--data", m_data + "/data"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_server = std::make_unique<ServerProcess>(arguments);
        ASSERT_TRUE(m_server->started());
        m_normal = std::make_unique<NormalClient>(m_server->url() + kDataPage);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The baseline is taken 300 ms after start, with the normal client already running, so the
        // bounds cover only what the test adds on top.
        m_before = processUse(m_server->pid());
    }

    // The bounds of a reproduction, and a normal client answered within a second throughout. A
    // reproduction whose clients send as fast as they can costs processor time in proportion;
    // `cpuBounded` is false for those.
    // A total cap that many addresses fill refuses the normal client too: `normalServed` is false there.
    void expectBounded(const char* what, bool cpuBounded = true, long memoryBoundKb = kMemoryBoundKb,
                       bool normalServed = true) {
        // Processor time is the difference of two readings, and memory is the peak after the test
        // minus the resident size before it, so any growth from the baseline counts.
        const ProcessUse after = processUse(m_server->pid());
        // The client is stopped before its numbers are read, so slowest, failures and answers are
        // final.
        m_normal->finish();
        std::printf("%s: %.2f s of processor time, %ld KB more at the peak, slowest normal request %.1f ms\n",
                    what, after.cpuSeconds - m_before.cpuSeconds, after.peakKb - m_before.residentKb,
                    m_normal->slowest() * 1000);
        if (cpuBounded) {
            EXPECT_LE(after.cpuSeconds - m_before.cpuSeconds, kCpuBound) << what;
        }
        EXPECT_LE(after.peakKb - m_before.residentKb, memoryBoundKb) << what;
        EXPECT_LT(m_normal->slowest(), 1.0) << what;
        if (normalServed) {
            EXPECT_EQ(m_normal->failures(), 0) << what;
        }
        // At least one answer is required, so a client that never got through cannot pass on an
        // empty maximum.
        EXPECT_GT(m_normal->answers(), 0) << what;
    }

    std::string url(const std::string& path) const { return m_server->url() + path; }

    QueryReply query(const std::string& sql) const {
        const std::string page(build::kQueryPagePath);
        // Each call spends one token from a=5 and one POST.
        const std::string token = httpGet(url(page + "?a=5")).body;
        return parseQueryReply(httpPost(url(page), queryBody(token, sql)).body);
    }

    std::string m_data;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<NormalClient> m_normal;
    ProcessUse m_before;
};

std::string columns(int n) {
    std::string list = "x";
    for (int i = 1; i < n; ++i)
        list += ",x";
    return list;
}

TEST_F(ServerHardening, QueriesThatWouldTakeMinutesOrGigabytesAreRefused) {
    // a is 1024 bytes, b joins 8 copies into 8 KB, and c joins 8 copies of b into 64 KB; 32
    // columns of c, or x||x, push past the size bounds.
    const std::string grow = "with a(x) as (select '" + std::string(1024, 'a') +
                             "'), b(x) as (select x||x||x||x||x||x||x||x from a), "
                             "c(x) as (select x||x||x||x||x||x||x||x from b) ";
    const struct {
        std::string sql;
        int code;
    } cases[] = {
        {"select instr(printf('%0999999d',0), printf('%0500000d',1))", kRefusedSql},
        {"select instr(printf('%0999999d',0), printf('%0500000d',x)) from (values(1),(2),(3))", kRefusedSql},
        {"with t(x) as (select printf('%0999999d',1)) select " + columns(1000) + " from t", kFailedSql},
        {grow + "select " + columns(32) + " from c", kFailedSql},
        {grow + "select x||x from c", kFailedSql},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql).code, c.code) << c.sql.substr(0, 60);
    // An ordinary query still answers with code 1 after the refused ones.
    EXPECT_EQ(query("select 版本号 from BZ where id=1").code, 1);
    expectBounded("heavy SQL");
}

TEST_F(ServerHardening, RangesGetTheWholeBodyOnce) {
    // 900 overlapping ranges, each of the first 512 KB, would ask for about 450 MB; the expected
    // answer is a single 200 with the body sent once and no multipart reply.
    std::string ranges = "bytes=0-524287";
    for (int i = 1; i < 900; ++i)
        ranges += ",0-524287";
    const std::size_t fileSize = std::filesystem::file_size(m_data + "/data/update/qingluan-update");
    for (const std::string& path : {std::string(build::kUpdatePath), kDataPage}) {
        RawConnection connection(m_server->port());
        ASSERT_TRUE(
            connection.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + ranges + "\r\n\r\n"));
        const RawReply reply = connection.readReply();
        EXPECT_EQ(reply.status, 200) << path;
        EXPECT_EQ(reply.head.find("multipart"), std::string::npos);
        // The update file is checked by size, and the data page only by its first byte.
        if (path == build::kUpdatePath)
            EXPECT_EQ(reply.body.size(), fileSize);
        else
            EXPECT_EQ(reply.body.front(), '$');
    }
    expectBounded("ranges");
}

// `size` zero bytes packed with gzip.
std::string gzipOfZeros(std::size_t size) {
    z_stream stream{};
    // Level 9, with windowBits 31 (15 plus 16), which makes zlib write a gzip wrapper, and
    // memLevel 9.
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(size, '\0');
    // A buffer of deflateBound size lets one deflate call with Z_FINISH pack everything; total_out
    // then trims it.
    std::string packed(deflateBound(&stream, size), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

TEST_F(ServerHardening, CompressedChunkedAndLargeBodiesAreRefusedBeforeTheyAreRead) {
    // 66 MB of zeros packs below 70,000 bytes, roughly a thousand to one; the assert keeps the
    // premise that the sent body is small.
    const std::string bomb = gzipOfZeros(66 << 20);
    ASSERT_LT(bomb.size(), 70000u);
    const std::string page(build::kQueryPagePath);
    std::string chunked;
    for (int i = 0; i < 80; ++i)
        chunked += "10000\r\n" + std::string(0x10000, '1') + "\r\n"; // 5 MB of digits
    chunked += "0\r\n\r\n";
    const struct {
        std::string head;
        std::string body;
        int status;
    } cases[] = {
        {"Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n", bomb, 415},
        {"Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
         std::to_string(bomb.size()) + "\r\n" + bomb, 411},
        {"Transfer-Encoding: chunked\r\n", chunked, 411},
        {"Content-Length: 5242880\r\n", std::string(5 << 20, '1'), 413},
    };
    for (const auto& c : cases) {
        RawConnection connection(m_server->port());
        const auto start = std::chrono::steady_clock::now();
        connection.send("POST " + page + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.head + "\r\n");
        connection.send(c.body.substr(0, 1 << 20)); // the server answers while the rest is on its way
        const RawReply reply = connection.readReply(5);
        EXPECT_EQ(reply.status, c.status) << c.head;
        // Every refusal here carries kMalformedRequest as its body, whatever the HTTP status.
        EXPECT_EQ(reply.body, std::to_string(kMalformedRequest)) << c.head;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0)
            << c.head;
        EXPECT_TRUE(connection.closedByServer(5)) << c.head;
    }
    expectBounded("bodies");
}

TEST_F(ServerHardening, SlowClientsDelayNobody) {
    // 33 connections from the normal client's own address, then 200 from eight other hosts; each
    // sends one header line every two seconds and never ends its request.
    for (const int count : {33, 200}) {
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < count; ++i) {
            const std::string source = count == 33 ? "127.0.0.1" : "127.0.0." + std::to_string(2 + i % 8);
            slow.push_back(std::make_unique<RawConnection>(m_server->port(), source.c_str()));
            ASSERT_TRUE(slow.back()->send("GET " + kDataPage + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
        }
        for (int round = 0; round < 2; ++round) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            for (auto& connection : slow)
                EXPECT_TRUE(connection->send("X-Slow: 1\r\n"));
            const auto start = std::chrono::steady_clock::now();
            // In each round, a page fetch and a query together must take under a second while the
            // slow connections are held.
            EXPECT_EQ(httpGet(url(kDataPage)).status, 200);
            EXPECT_EQ(query("select 版本号 from BZ where id=1").code, 1);
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        }
    }
    expectBounded("slow clients");
}

TEST_F(ServerHardening, AnUnfinishedRequestEndsAtItsDeadline) {
    RawConnection connection(m_server->port());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(connection.send("GET " + kDataPage + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    std::string received;
    ASSERT_TRUE(connection.closedByServer(15, &received));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The close is expected between 8 and 14 s after the first bytes, with a 408 reply written
    // first.
    EXPECT_GT(seconds, 8.0);
    EXPECT_LT(seconds, 14.0);
    EXPECT_EQ(received.rfind("HTTP/1.1 408 ", 0), 0u) << received;
    expectBounded("deadline");
}

TEST_F(ServerHardening, ARequestWithBareLineFeedsIsABadRequest) {
    // Answered at once with 400, not 505, and not left waiting for a CRLF that never comes.
    for (const std::string request :
         {"GET /health HTTP/1.1\nHost: x\n\n", "GET /health HTTP/1.1\r\nHost: x\n\n"}) {
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = rawRequest(m_server->port(), request);
        EXPECT_EQ(reply.rfind("HTTP/1.1 400 ", 0), 0u) << reply;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    }
    expectBounded("bare line feeds");
}

TEST_F(ServerHardening, ASilentConnectionEndsAtTheRequestDeadline) {
    // A fresh connection has the request time (10 s) for its first byte, not a kept-alive
    // connection's idle time (60 s); it ends without a reply, as it asked nothing.
    RawConnection silent(m_server->port());
    ASSERT_TRUE(silent.connected());
    std::string received;
    EXPECT_TRUE(silent.closedByServer(40, &received)) << "still open after 40 s";
    // Nothing is written before the close.
    EXPECT_EQ(received, "");
    expectBounded("silent connection");
}

// A TCP connection to the server from `source` that never sends a byte; -1 when it cannot be made.
int silentConnection(int port, const std::string& source) {
    // Binding the local end to `source` before connecting makes each loopback address a separate
    // client to the server. A failed bind or connect closes the socket and returns -1, and a
    // failed socket() also returns -1.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(ServerHardening, SilentConnectionsThatFillTheCapLockNobodyOut) {
    // 455 connections in all, 28 per address: 17 addresses × 28 silent connections fill the cap,
    // and each one the server closes is opened again at once, for 5 s or 20,000 renewals. The
    // connections that have waited longest make room for new ones, and the normal client is
    // served throughout.
    startServer({"--memory-budget", "64"});
    constexpr int kAddresses = 17, kPerAddress = 28;
    std::vector<int> silent;
    std::vector<std::string> sources;
    for (int i = 0; i < kAddresses * kPerAddress; ++i) {
        // Connection i comes from 127.0.0.(10 + i % 17), so the addresses take turns.
        sources.push_back("127.0.0." + std::to_string(10 + i % kAddresses));
        silent.push_back(silentConnection(m_server->port(), sources.back()));
    }
    int closed = 0, renewed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end && renewed < 20000) {
        std::vector<pollfd> watched;
        for (const int fd : silent)
            watched.push_back({fd, POLLIN, 0});
        // Waits up to 50 ms for any socket to become readable, hang up or fail; a timeout starts
        // the pass over.
        if (::poll(watched.data(), watched.size(), 50) <= 0)
            continue;
        for (std::size_t i = 0; i < silent.size(); ++i) {
            // A slot holding -1, one that could not be opened, is tried again on each pass; an
            // open one is replaced only when poll reports activity on it.
            if (silent[i] >= 0 && !(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (silent[i] >= 0) {
                ::close(silent[i]); // closed by the server, or refused with its 503
                ++closed;
            }
            // Reopened from the same address, so each address keeps its share of connections.
            silent[i] = silentConnection(m_server->port(), sources[i]);
            ++renewed;
        }
    }
    for (const int fd : silent)
        if (fd >= 0)
            ::close(fd);
    std::printf("silent connections: %d closed by the server, %d renewed\n", closed, renewed);
    // A close by the server shows the connections reached the cap and older ones were cut.
    EXPECT_GT(closed, 0) << "the silent connections never reached the cap";
    // Processor time is not bounded here, since reopening as fast as the server closes costs time
    // in proportion.
    expectBounded("silent connections at the cap", false);
}

TEST_F(ServerHardening, ConnectionsPerAddressAreLimited) {
    std::vector<std::unique_ptr<RawConnection>> held;
    // 64 open connections from one address are expected to be the most it may hold: the next one
    // gets 503 and is closed.
    for (int i = 0; i < 64; ++i) {
        held.push_back(std::make_unique<RawConnection>(m_server->port(), "127.0.0.3"));
        ASSERT_TRUE(held.back()->connected());
    }
    // The 300 ms pauses give the server time to see the opens, and later the closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RawConnection extra(m_server->port(), "127.0.0.3");
    std::string received;
    EXPECT_TRUE(extra.closedByServer(5, &received));
    EXPECT_EQ(received.rfind("HTTP/1.1 503 ", 0), 0u) << received;
    // Others are served meanwhile, and the address again once it holds fewer.
    EXPECT_EQ(httpGet(url(kDataPage)).status, 200);
    held.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RawConnection again(m_server->port(), "127.0.0.3");
    ASSERT_TRUE(again.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(again.readReply().status, 200);
    expectBounded("per address");
}

TEST_F(ServerHardening, AFloodOfTokensTakesNobodysToken) {
    const std::string page(build::kQueryPagePath);
    const std::string mine = httpGet(url(page + "?a=5")).body;
    RawConnection flood(m_server->port());
    // 10,100 tokens are handed out on one connection after `mine` was taken, and `mine` must still
    // run a query with code 1.
    for (int i = 0; i < 10100; ++i) {
        ASSERT_TRUE(flood.send("GET " + page + "?a=5 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        ASSERT_EQ(flood.readReply().status, 200);
    }
    EXPECT_EQ(
        parseQueryReply(httpPost(url(page), queryBody(mine, "select 版本号 from BZ where id=1")).body).code,
        1);
    expectBounded("token flood");
}

TEST_F(ServerHardening, StaticFoldersServeOnlyTheirOwnFiles) {
    namespace fs = std::filesystem;
    const fs::path ad = fs::path(m_data) / "data" / "ad";
    // Three links: one to a file elsewhere in the data folder, one to a system file, and one to a
    // file inside ad.
    fs::create_symlink(fs::path(m_data) / "data" / "qlstore.sqlite", ad / "escape.png");
    fs::create_symlink("/etc/passwd", ad / "passwd.txt");
    fs::create_symlink(ad / "ad1.png", ad / "alias.png");
    // Only the link inside the folder is served. Links leading out get 404, as does .. written
    // plainly or escaped, and the folder itself; %00 in the target gets 400.
    const struct {
        std::string target;
        int status;
    } cases[] = {
        {"/ql/ad/ad1.png", 200},           {"/ql/ad/alias.png", 200},
        {"/ql/ad/escape.png", 404},        {"/ql/ad/passwd.txt", 404},
        {"/ql/ad/../qlstore.sqlite", 404}, {"/ql/ad/%2e%2e/qlstore.sqlite", 404},
        {"/ql/ad/ad1.png%00.txt", 400},    {"/ql/ad/", 404},
        {"/ql/platform/index.html", 200},
    };
    for (const auto& c : cases) {
        RawConnection connection(m_server->port());
        ASSERT_TRUE(connection.send("GET " + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(connection.readReply().status, c.status) << c.target;
    }
    expectBounded("static folders");
}

// Runs `work` on `count` threads until `seconds` have passed.
void forSeconds(int count, double seconds, const std::function<void(int, const std::atomic<bool>&)>& work) {
    // Every thread receives the same stop flag, and work must check it, since join waits for each
    // to return.
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] { work(i, stop); });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
}

TEST_F(ServerHardening, ClientsThatKeepSendingDelayNobody) {
    // Four connections pushing empty lines: each is refused once its lines pass the head's bound,
    // and comes back.
    std::atomic<int> refused{0};
    forSeconds(4, 4, [&](int, const std::atomic<bool>& stop) {
        std::string crlf;
        // Each send is 2048 CRLF pairs, 4096 bytes of empty lines.
        for (int i = 0; i < 2048; ++i)
            crlf += "\r\n";
        while (!stop) {
            RawConnection pusher(m_server->port());
            // Sends until a send fails or stop is set; a close with a 431 then counts as refused,
            // and the loop opens a new connection.
            while (!stop && pusher.send(crlf)) {
            }
            std::string received;
            if (pusher.closedByServer(1, &received) && received.rfind("HTTP/1.1 431 ", 0) == 0)
                ++refused;
        }
    });
    EXPECT_GT(refused, 0);
    // Four clients pipelining requests and reading every reply as fast as they can.
    std::atomic<long> answered{0};
    forSeconds(4, 4, [&](int, const std::atomic<bool>& stop) {
        RawConnection client(m_server->port());
        std::string batch;
        // 50 pipelined requests go out per batch, and all 50 replies are read before the next
        // batch, so at most one batch is in flight.
        for (int i = 0; i < 50; ++i)
            batch += "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        while (!stop && client.send(batch))
            for (int i = 0; i < 50; ++i)
                answered += client.readReply(5).status == 200;
    });
    // More than 1000 answers in 4 s across the four clients.
    EXPECT_GT(answered, 1000);
    expectBounded("empty lines and pipelines", false);
}

TEST_F(ServerHardening, ManyParkedBodiesStayWithinTheMemoryBudget) {
    // 10,000 connections from 199 addresses, each parking all but the last byte of a 64 KB body.
    constexpr long kBudgetMb = 64;
    startServer({"--memory-budget", std::to_string(kBudgetMb)});
    rlimit files{};
    // Raises the soft limit on open files to the hard limit, because the test opens more than
    // 10,000 sockets.
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_GE(files.rlim_cur, 10200u) << "the test needs 10,000 open connections";
    const std::string head = "POST " + std::string(build::kQueryPagePath) +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 65536\r\n\r\n";
    // 65535 of the 65536 bytes the head promises, so every request stays waiting for its last
    // byte.
    const std::string body(65535, '1');
    std::vector<std::unique_ptr<RawConnection>> parked;
    for (int i = 0; i < 10000; ++i) {
        const std::string source = "127.0.0." + std::to_string(2 + i % 199);
        parked.push_back(std::make_unique<RawConnection>(m_server->port(), source.c_str()));
        // The body is sent only when the head went out.
        if (parked.back()->send(head))
            parked.back()->send(body);
    }
    // All connections are closed before the check; the memory peak was reached while they were
    // parked.
    parked.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(httpGet(url(kDataPage)).status, 200);
    // The memory bound is the budget in KB (64 << 10). Processor time is not bounded, and the
    // normal client may be refused while the total cap is full.
    expectBounded("10,000 parked bodies", false, kBudgetMb << 10, false);
}

TEST_F(ServerHardening, SlowReadersOfALargePictureCostNoCopyOfIt) {
    const std::string picture = m_data + "/data/ad/large.png";
    // 16 MB of 'p'; 40 readers that never read would need 640 MB if each held a copy, ten times
    // the 64 MB memory bound.
    std::ofstream(picture, std::ios::binary) << std::string(16 << 20, 'p');
    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int i = 0; i < 40; ++i) {
        readers.push_back(std::make_unique<RawConnection>(m_server->port(), "127.0.0.4"));
        ASSERT_TRUE(readers.back()->send("GET /ql/ad/large.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // One reader takes the whole file, so the pieces are the file's.
    RawConnection whole(m_server->port());
    ASSERT_TRUE(whole.send("GET /ql/ad/large.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const RawReply reply = whole.readReply(20);
    EXPECT_EQ(reply.status, 200);
    // The whole file must arrive intact while the 40 readers still hold their requests.
    EXPECT_EQ(reply.body, std::string(16 << 20, 'p'));
    expectBounded("slow readers of a 16 MB picture");
}

TEST_F(ServerHardening, AQueryFloodFromOneAddressLeavesOthersServed) {
    // 32 connections from one address, each asking for a token and running a query that lasts
    // to the SQL deadline, over and over.
    const std::string page(build::kQueryPagePath);
    // The same nine factors of ten rows as in the table tests: 10^9 rows, which only the SQL
    // deadline ends.
    std::string heavy = "select count(*) from (values(1),(2),(3),(4),(5),(6),(7),(8),(9),(10)) as t0";
    for (int i = 1; i < 9; ++i)
        heavy += ", (values(1),(2),(3),(4),(5),(6),(7),(8),(9),(10)) as t" + std::to_string(i);
    std::atomic<int> floodAnswers{0}, floodRun{0}, floodBusy{0};
    std::vector<double> seconds;
    int served = 0;
    forSeconds(33, 6, [&](int i, const std::atomic<bool>& stop) {
        // Thread 32 queries from the default address; threads 0 to 31 flood from 127.0.0.5.
        if (i == 32) {
            // Another address's queries, each with SQL of its own so that none is kept.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            for (int n = 0; n < 8 && !stop; ++n) {
                const auto start = std::chrono::steady_clock::now();
                served += query("select 版本号 from BZ where id=1 and " + std::to_string(n) + "=" +
                                std::to_string(n))
                              .code == 1;
                // served and seconds are written only by thread 32 and read after forSeconds has
                // joined it.
                seconds.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            return;
        }
        RawConnection flood(m_server->port(), "127.0.0.5");
        while (!stop) {
            if (!flood.send("GET " + page + "?a=5 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
                return;
            const std::string token = flood.readReply().body;
            const std::string body = queryBody(token, heavy);
            if (!flood.send("POST " + page + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body))
                return;
            const RawReply reply = flood.readReply();
            ++floodAnswers;
            // A kFailedSql body marks a query that ran to the SQL deadline; a 503 means the query
            // was turned away as busy, after which the thread waits 50 ms.
            floodRun += reply.body == std::to_string(kFailedSql);
            floodBusy += reply.status == 503;
            if (reply.status == 503)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const double slowest = seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end());
    std::printf(
        "query flood: %d flood answers (%d ran to the SQL deadline, %d busy), %d of %zu other queries "
        "served, slowest %.0f ms\n",
        floodAnswers.load(), floodRun.load(), floodBusy.load(), served, seconds.size(), slowest * 1000);
    // The flood must both run queries and be turned away, while all 8 other queries are served,
    // each in under 2 s.
    EXPECT_GT(floodRun, 8);
    EXPECT_GT(floodBusy, 0);
    EXPECT_EQ(served, 8);
    EXPECT_LT(slowest, 2.0);
    expectBounded("query flood", false);
}

TEST_F(ServerHardening, ASecondFramingHeaderIsRefused) {
    const std::string page(build::kQueryPagePath);
    for (const std::string& framing : {
             // Each framing has a second or an empty framing header; the body a=5&x is not read as
             // a request, because the server closes the connection after its 400 or 411.
             std::string("Transfer-Encoding:\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n"),
             std::string("Content-Length: 5\r\nTransfer-Encoding:\r\n"),
             std::string("Content-Length: 5\r\nContent-Length: 5\r\n"),
             std::string("Content-Encoding:\r\nContent-Encoding: gzip\r\nContent-Length: 5\r\n"),
         }) {
        RawConnection connection(m_server->port());
        ASSERT_TRUE(
            connection.send("POST " + page + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + framing + "\r\na=5&x"));
        const RawReply reply = connection.readReply(5);
        EXPECT_TRUE(reply.status == 400 || reply.status == 411) << framing << reply.status;
        EXPECT_EQ(reply.body, std::to_string(kMalformedRequest)) << framing;
        EXPECT_TRUE(connection.closedByServer(5)) << framing;
    }
    expectBounded("framing headers");
}

TEST_F(ServerHardening, ASwappedLinkNeverLeadsOutOfTheFolder) {
    namespace fs = std::filesystem;
    const fs::path ad = fs::path(m_data) / "data" / "ad";
    const fs::path outside = fs::path(m_data) / "outside";
    fs::create_directories(outside);
    fs::create_directories(ad / "real");
    std::ofstream(outside / "pic.png") << "SECRET";
    std::ofstream(ad / "real" / "pic.png") << "INSIDE";
    std::ofstream(ad / "inside.png") << "INSIDE";
    // Both a file and a folder on the path are swapped between one inside and a link outside,
    // the link written both absolute and relative.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (int round = 0; !stop; ++round) {
            std::error_code ignored;
            // Two of every four rounds use the absolute path to outside, and the other two the
            // relative ../../outside; from inside ad, the relative one also reaches
            // m_data/outside.
            const fs::path target = round % 4 < 2 ? outside : fs::path("../../outside");
            // Each name is written as a .tmp and renamed over the served name, so the name stays
            // in place and flips between a link out and an inside file or folder; errors go into
            // `ignored` and are not checked.
            fs::create_directory_symlink(target, ad / "sub.tmp", ignored);
            fs::rename(ad / "sub.tmp", ad / "sub", ignored);
            fs::create_symlink(target / "pic.png", ad / "pic.tmp", ignored);
            fs::rename(ad / "pic.tmp", ad / "pic.png", ignored);
            fs::create_directory_symlink("real", ad / "sub.tmp", ignored);
            fs::rename(ad / "sub.tmp", ad / "sub", ignored);
            fs::copy_file(ad / "inside.png", ad / "pic.tmp", fs::copy_options::overwrite_existing, ignored);
            fs::rename(ad / "pic.tmp", ad / "pic.png", ignored);
        }
    });
    int inside = 0, secret = 0;
    RawConnection connection(m_server->port());
    for (int i = 0; i < 2000; ++i) {
        // Odd requests go through the swapped folder, even ones name the swapped file.
        const std::string target = i % 2 ? "/ql/ad/sub/pic.png" : "/ql/ad/pic.png";
        ASSERT_TRUE(connection.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        const RawReply reply = connection.readReply();
        inside += reply.body == "INSIDE";
        secret += reply.body.find("SECRET") != std::string::npos;
    }
    stop = true;
    swapper.join();
    std::printf("swapped links: %d of 2000 requests served the file inside, %d the one outside\n", inside,
                secret);
    // No reply may carry SECRET, while some must carry INSIDE.
    EXPECT_EQ(secret, 0);
    EXPECT_GT(inside, 0);
    expectBounded("swapped links", false);
}

} // namespace
} // namespace ql::test
