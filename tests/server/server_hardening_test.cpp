// The server against hostile clients: each request that could cost it time or memory gets a
// clear refusal within a bound, while a normal client keeps being answered within a second.

#include "server_process.h"

#include "net/query_layout.h"
#include "net/scramble.h"
#include "ql_build_settings.h"
#include "server/remote_table.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

namespace ql::test {
namespace {

constexpr int kOffset = 357;
constexpr double kCpuBound = 1.0;         // seconds of processor time per reproduction
constexpr long kMemoryBoundKb = 64 << 10; // extra resident memory per reproduction

const std::string kDataPage = std::string(build::kDataPagePath) + "?c=cqssc&j=100";

std::string queryBody(const std::string& token, const std::string& sql) {
    static std::mt19937 random(5);
    return "a=B&m=" +
           scrambleParameter(composeQueryRequest({std::string(build::kQueryDatabase), sql, token, ""}),
                             kOffset, random);
}

// A client that asks for the data page every 100 ms and notes its slowest answer.
class NormalClient {
  public:
    explicit NormalClient(std::string url) : m_url(std::move(url)) {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const auto start = std::chrono::steady_clock::now();
                const HttpAnswer answer = httpGet(m_url);
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                m_slowest = std::max(m_slowest.load(), seconds);
                m_failures += answer.status != 200 || answer.body.size() < 1000;
                ++m_answers;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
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
        m_data = temporaryFolder("hardening-" +
                                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--data", m_data + "/data"});
        ASSERT_TRUE(m_server->started());
        m_normal = std::make_unique<NormalClient>(m_server->url() + kDataPage);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_before = processUse(m_server->pid());
    }

    // The bounds of a reproduction, and a normal client answered within a second throughout.
    void expectBounded(const char* what) {
        const ProcessUse after = processUse(m_server->pid());
        m_normal->finish();
        std::printf("%s: %.2f s of processor time, %ld KB more at the peak, slowest normal request %.1f ms\n",
                    what, after.cpuSeconds - m_before.cpuSeconds, after.peakKb - m_before.residentKb,
                    m_normal->slowest() * 1000);
        EXPECT_LE(after.cpuSeconds - m_before.cpuSeconds, kCpuBound) << what;
        EXPECT_LE(after.peakKb - m_before.residentKb, kMemoryBoundKb) << what;
        EXPECT_LT(m_normal->slowest(), 1.0) << what;
        EXPECT_EQ(m_normal->failures(), 0) << what;
        EXPECT_GT(m_normal->answers(), 0) << what;
    }

    std::string url(const std::string& path) const { return m_server->url() + path; }

    QueryReply query(const std::string& sql) const {
        const std::string page(build::kQueryPagePath);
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
    EXPECT_EQ(query("select 版本号 from BZ where id=1").code, 1);
    expectBounded("heavy SQL");
}

TEST_F(ServerHardening, RangesGetTheWholeBodyOnce) {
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
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(size, '\0');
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
    EXPECT_GT(seconds, 8.0);
    EXPECT_LT(seconds, 14.0);
    EXPECT_EQ(received.rfind("HTTP/1.1 408 ", 0), 0u) << received;
    expectBounded("deadline");
}

TEST_F(ServerHardening, ConnectionsPerAddressAreLimited) {
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 64; ++i) {
        held.push_back(std::make_unique<RawConnection>(m_server->port(), "127.0.0.3"));
        ASSERT_TRUE(held.back()->connected());
    }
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
    fs::create_symlink(fs::path(m_data) / "data" / "qlstore.sqlite", ad / "escape.png");
    fs::create_symlink("/etc/passwd", ad / "passwd.txt");
    fs::create_symlink(ad / "ad1.png", ad / "alias.png");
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

} // namespace
} // namespace ql::test
