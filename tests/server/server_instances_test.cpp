// Kept-alive connections without delay, and several instances that share one token key.

#include "server_process.h"

#include "net/query_layout.h"
#include "net/scramble.h"
#include "ql_build_settings.h"
#include "server/remote_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>

namespace ql::test {
namespace {

constexpr int kOffset = 357;
const std::string kQueryPage(build::kQueryPagePath);
const std::string kSql = "select 版本号,更新URL,备用1,首页底部 from BZ where id=1";

// Builds the form body for the query page: database, SQL and token are composed into one request
// text, which is scrambled and sent as parameter m with action B. The generator is static with a
// fixed seed, so it keeps its state from call to call and each test run makes the same sequence of
// bodies.
std::string queryBody(const std::string& token, const std::string& sql = kSql) {
    static std::mt19937 random(9);
    return "a=B&m=" +
           scrambleParameter(composeQueryRequest({std::string(build::kQueryDatabase), sql, token, ""}),
                             kOffset, random);
}

// A plain HTTP/1.1 GET with no Connection header, so by HTTP/1.1 rules the connection stays open
// and further requests can follow on it.
std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Content-Length counts bytes, not characters, so a 10-byte body gives "Content-Length: 10" and
// the server reads exactly that much before the next request on the same connection.
std::string post(const std::string& target, const std::string& body) {
    return "POST " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A small reply held back until the client acknowledges an earlier segment waits for the
// client's delayed acknowledgement, some 40 ms; on loopback an answer takes well under 1 ms.
TEST(ServerKeepAlive, FiftyRequestsOnOneConnectionEachAnswerWithinFiveMilliseconds) {
    const std::string dir = temporaryFolder("keepalive");
    // Port 0 lets the system pick a free port; server.port() reports the one actually bound.
    ServerProcess server({"--listen", "127.0.0.1:0", "--data", dir});
    ASSERT_TRUE(server.started());

    // Each page's request; the query page's POST carries a token taken on the same connection.
    const struct {
        const char* name;
        // Builds the bytes to be timed, and may first send and read on the connection itself, so
        // any setup stays outside the measured interval.
        std::function<std::string(RawConnection&)> request;
    } pages[] = {
        {"data page",
         [](RawConnection&) { return get(std::string(build::kDataPagePath) + "?c=cqssc&j=100"); }},
        {"query token", [](RawConnection&) { return get(kQueryPage + "?a=5"); }},
        {"query",
         [](RawConnection& connection) {
             // The token request goes out and its reply is read on this same connection before the
             // timed POST; the reply body is the token itself.
             connection.send(get(kQueryPage + "?a=5"));
             return post(kQueryPage, queryBody(connection.readReply().body));
         }},
        {"time service A", [](RawConnection&) { return get("/getSysTime.do"); }},
    };
    for (const auto& page : pages) {
        // A stall repeats on every request; a run spoilt by the machine's other work is tried again.
        double slowest = 0;
        // At most five attempts, each on a fresh connection. The first run whose slowest request
        // takes at most 5 ms ends the loop; otherwise slowest keeps the last run's value for the
        // check below.
        for (int run = 0; run < 5; ++run) {
            RawConnection connection(server.port());
            // Reset per run so that a slow earlier run does not count against a later one.
            slowest = 0;
            for (int i = 0; i < 50; ++i) {
                // Built before the clock starts, so for the query page the token fetch is not part
                // of the measured time.
                const std::string request = page.request(connection);
                const auto start = std::chrono::steady_clock::now();
                ASSERT_TRUE(connection.send(request));
                const RawReply reply = connection.readReply();
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count();
                ASSERT_EQ(reply.status, 200) << page.name;
                // Comparing with std::string compares the text, not the pointer; only query
                // replies carry a result code, and 1 means success.
                if (page.name == std::string("query")) {
                    ASSERT_EQ(parseQueryReply(reply.body).code, 1);
                }
                slowest = std::max(slowest, ms);
            }
            if (slowest <= 5.0)
                break;
        }
        // This fails only when all five runs had at least one request slower than 5 ms.
        EXPECT_LE(slowest, 5.0) << page.name << ": the slowest of 50 requests took " << slowest << " ms";
    }
}

class ServerInstances : public testing::Test {
  protected:
    // Writes 64 copies of fill plus a newline and sets mode 0600. The next test shows that a key
    // file readable by others, or one only three bytes long, makes the server exit with 1, so both
    // the length and the mode are needed for an instance to start.
    static std::string keyFile(const std::string& dir, const std::string& name, char fill) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << std::string(64, fill) << "\n";
        ::chmod(path.c_str(), 0600);
        return path;
    }
    static std::string token(const ServerProcess& server) {
        // A GET with a=5 returns a fresh token as the whole body.
        return httpGet(server.url() + kQueryPage + "?a=5").body;
    }
    // The caller supplies the token, so a token taken from one instance can be presented to
    // another; the result is the reply code, 1 on success or kBadToken.
    static int query(const ServerProcess& server, const std::string& token) {
        return parseQueryReply(httpPost(server.url() + kQueryPage, queryBody(token)).body).code;
    }
};

TEST_F(ServerInstances, ATokenFromOneInstanceIsGoodOnceAtEachOtherWithTheSameKey) {
    const std::string dir = temporaryFolder("instances");
    // a and b read this same key, so a token issued by either one verifies at the other; c gets a
    // different key.
    const std::string shared = keyFile(dir, "token.key", 'a');
    const std::string other = keyFile(dir, "other.key", 'b');
    ServerProcess a({"--listen", "127.0.0.1:0", "--data", dir + "/a", "--token-key", shared});
    ServerProcess b({"--listen", "127.0.0.1:0", "--data", dir + "/b", "--token-key", shared});
    ServerProcess c({"--listen", "127.0.0.1:0", "--data", dir + "/c", "--token-key", other});
    // d is given no --token-key; below, its tokens are refused by a but accepted by d itself.
    ServerProcess d({"--listen", "127.0.0.1:0", "--data", dir + "/d"});
    ASSERT_TRUE(a.started() && b.started() && c.started() && d.started());

    // One token is spent once at b and once at a: each instance records only the tokens used on
    // it.
    const std::string fromA = token(a);
    EXPECT_EQ(query(b, fromA), 1);
    EXPECT_EQ(query(b, fromA), kBadToken); // used up at b
    EXPECT_EQ(query(a, fromA), 1);         // single use is per instance
    EXPECT_EQ(query(a, fromA), kBadToken);
    // A fresh token from a, refused by c because c was given the other key.
    EXPECT_EQ(query(c, token(a)), kBadToken); // another key
    EXPECT_EQ(query(a, token(d)), kBadToken); // an instance with a key of its own
    EXPECT_EQ(query(d, token(d)), 1);
}

TEST_F(ServerInstances, KeyFilesAndPublicAddressesAreChecked) {
    const std::string dir = temporaryFolder("instance-options");
    const std::string open = dir + "/open.key";
    std::ofstream(open) << std::string(64, 'a');
    ::chmod(open.c_str(), 0644);
    const std::string shortKey = dir + "/short.key";
    std::ofstream(shortKey) << "abc";
    ::chmod(shortKey.c_str(), 0600);
    // Exit code 1 for a key file readable by others (0644), one that is too short, and one that
    // does not exist.
    EXPECT_EQ(runServerCommand({"--listen", "127.0.0.1:0", "--data", dir + "/d", "--token-key", open}), 1);
    EXPECT_EQ(runServerCommand({"--listen", "127.0.0.1:0", "--data", dir + "/d", "--token-key", shortKey}),
              1);
    EXPECT_EQ(
        runServerCommand({"--listen", "127.0.0.1:0", "--data", dir + "/d", "--token-key", dir + "/none"}), 1);
    // These runs pass only the option under test and exit with 2, unlike the key-file cases: a URL
    // that is not http, one with a path, a per-address limit of 0, and memory budgets of 8 and
    // "lots".
    EXPECT_EQ(runServerCommand({"--public-url", "ftp://x"}), 2);
    EXPECT_EQ(runServerCommand({"--public-url", "http://x/path"}), 2);
    EXPECT_EQ(runServerCommand({"--per-address", "0"}), 2);
    EXPECT_EQ(runServerCommand({"--memory-budget", "8"}), 2);
    EXPECT_EQ(runServerCommand({"--memory-budget", "lots"}), 2);

    // With --public-url set, field 2 of the start-up reply is built from this URL with its
    // trailing slash dropped, not from the listening address.
    ServerProcess server(
        {"--listen", "127.0.0.1:0", "--data", dir + "/d", "--public-url", "http://qingluan.test:8360/"});
    ASSERT_TRUE(server.started());
    const QueryReply reply =
        parseQueryReply(httpPost(server.url() + kQueryPage, queryBody(token(server))).body);
    ASSERT_EQ(reply.code, 1);
    EXPECT_EQ(queryField(reply.rows, 1, 2), "http://qingluan.test:8360" + std::string(build::kUpdatePath));
}

} // namespace
} // namespace ql::test
