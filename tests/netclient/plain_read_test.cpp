/*
 * Tests plainRead and pageReader against in-process loopback servers. plainRead returns an
 * HttpResponse with ok, status and body, where ok means a reply was read, whatever its status.
 * pageReader wraps a client in a callable that returns a PageReply: an optional body plus an error
 * text when there is no body. Plain HTTP cases use a LoopbackServer whose handler chooses the
 * reply for each request. The HTTPS fixture makes one certificate set per suite in a temporary
 * directory named after the process, and removes it afterwards.
 */
#include "net/plain_read.h"

#include "net/loopback_server.h"
#include "netclient/test_tls.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ql {
namespace {

using test::LoopbackServer;

TEST(PlainRead, ReadsBodiesWhateverTheStatus) {
    LoopbackServer server([](const std::string& request) {
        // rfind with position 0 is a prefix test on the request line.
        if (request.rfind("GET /missing", 0) == 0)
            return LoopbackServer::answer("no such page", "", "404 Not Found");
        return LoopbackServer::answer("$20230914-001|12345|2023-09-14 00:00:00$");
    });
    HttpClient client;
    const HttpResponse page = plainRead(client, server.url("/ql/1.asp?c=cqssc&j=1"), kDefaultReplyLimit);
    EXPECT_TRUE(page.ok);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "$20230914-001|12345|2023-09-14 00:00:00$");
    const HttpResponse missing = plainRead(client, server.url("/missing"), kDefaultReplyLimit);
    // A 404 still counts as ok and keeps its body, so callers must look at status themselves.
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no such page");
    // The first recorded request must begin with the request line carrying the path and query
    // unchanged, over HTTP/1.1.
    EXPECT_EQ(server.requests()[0].rfind("GET /ql/1.asp?c=cqssc&j=1 HTTP/1.1\r\n", 0), 0u);
}

TEST(PlainRead, FollowsRedirects) {
    LoopbackServer server([](const std::string& request) {
        if (request.rfind("GET /old", 0) == 0)
            return LoopbackServer::answer("", "Location: /new\r\n", "302 Found");
        return LoopbackServer::answer("moved here");
    });
    HttpClient client;
    // The 302 carries a relative Location, which is followed to /new on the same server.
    EXPECT_EQ(pageReader(client)(server.url("/old"), kDefaultReplyLimit).body, "moved here");
}

TEST(PlainRead, NoAnswerIsNothing) {
    // The first setting is the CA file, empty here. The second is the bound the silent server runs
    // into below.
    HttpClient client({"", 1});
    // closedPort gives a port with no listener, so the connection is refused.
    const std::string closed = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/";
    const PageReply refused = pageReader(client)(closed, kDefaultReplyLimit);
    EXPECT_FALSE(refused.body.has_value());
    EXPECT_FALSE(refused.error.empty()); // the reason reaches the caller
    // The handler returns no bytes, so the read can only end when the bound runs out.
    LoopbackServer silent([](const std::string&) { return std::string(); });
    EXPECT_FALSE(pageReader(client)(silent.url("/getSysTime.do"), kDefaultReplyLimit)
                     .body.has_value()); // the one-second bound
    // A scheme other than http or https also yields no body.
    EXPECT_FALSE(pageReader(client)("ftp://127.0.0.1/x", kDefaultReplyLimit).body.has_value());
}

class PlainReadHttps : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps concurrent test runs out of each other's files.
        s_directory = std::filesystem::temp_directory_path() / ("ql-tls-" + std::to_string(::getpid()));
        s_certificates = test::makeTestCertificates(s_directory);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_directory); }

    static inline std::filesystem::path s_directory;
    static inline test::TestCertificates s_certificates;
};

TEST_F(PlainReadHttps, TrustsTheConfiguredAuthority) {
    test::TlsLoopbackServer server(s_certificates,
                                   LoopbackServer::answer(R"({"currentTime":"2023-09-14 08:48:38"})"));
    // The client is given the test authority, so the server's certificate verifies.
    HttpClient client({s_certificates.caFile, 5});
    EXPECT_EQ(pageReader(client)(server.url("/client.action?functionId=queryMaterialProducts&client=wh5"),
                                 kDefaultReplyLimit)
                  .body,
              R"({"currentTime":"2023-09-14 08:48:38"})");
}

TEST_F(PlainReadHttps, RefusesAPeerItCannotVerify) {
    test::TlsLoopbackServer server(s_certificates, LoopbackServer::answer("secret"));
    const test::TestCertificates other = test::makeTestCertificates(s_directory / "other");
    // Neither authority signed the server's certificate: one is a second throw-away CA and the
    // other is the empty CA file.
    for (const std::string& caFile : {other.caFile, std::string()}) { // another authority; the system's
        HttpClient client({caFile, 5});
        const HttpResponse response = plainRead(client, server.url("/"), kDefaultReplyLimit);
        EXPECT_FALSE(response.ok) << caFile;
        EXPECT_TRUE(response.body.empty()) << caFile;
    }
    // The server counts only handshakes that SSL_accept completes. Zero shows that both refusals
    // happened before any handshake finished.
    EXPECT_EQ(server.handshakes(), 0);
}

} // namespace
} // namespace ql
