/*
 * Tests the URL helpers, header completion and httpRequest through an HttpClient, using a
 * LoopbackServer that records each raw request and answers as its handler says. Failures such as a
 * refused method, an unreachable host, a time-out or cancellation all show up as an empty result.
 * The cases cover the request line and headers, POST bodies, the reply size limit, error pages,
 * cookies kept per client, and proxying.
 */
#include "net/http_request.h"

#include "loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ql {
namespace {

using test::LoopbackServer;

TEST(UrlParts, HostPathAndPort) {
    const struct {
        const char* url;
        const char* host;
        const char* path;
        int port;
    } cases[] = {
        {"http://Example.COM/a/b?x=1", "example.com", "/a/b?x=1", 80},
        {"HTTP://host:8080/ql/1.asp", "host", "/ql/1.asp", 8080},
        {"http://host", "host", "/", 80},
        {"http://host:8080", "host", "/", 8080},
        {"host/page", "host", "/page", 80},
        {"Host:81", "host", "/", 81},
        {"", "", "/", 80},
    };
    // The host is lowercased, the path defaults to "/" and the port to 80. A text without a scheme
    // is read as host, optional port and path.
    for (const auto& c : cases) {
        EXPECT_EQ(urlHost(c.url), c.host) << c.url;
        EXPECT_EQ(urlPath(c.url), c.path) << c.url;
        EXPECT_EQ(urlPort(c.url), c.port) << c.url;
    }
}

TEST(CompleteHeaders, AddsOnlyTheMissingLines) {
    // With no headers given, the Accept, Referer and Accept-Language lines are appended in that
    // order, and Referer takes the URL.
    const std::string all = completeHeaders("", "http://h/p");
    EXPECT_EQ(all,
              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
              "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n"
              "Referer: http://h/p\r\nAccept-Language: zh-cn\r\n");
    // "Accept: " is found without regard to case; the others as written.
    EXPECT_EQ(completeHeaders("accept: text/plain\r\nReferer: r\r\nAccept-Language: en\r\n", "u"),
              "accept: text/plain\r\nReferer: r\r\nAccept-Language: en\r\n");
    // The cut before "Referer" is the Accept line alone, so the missing lines follow the given
    // ones in their usual order.
    EXPECT_EQ(completeHeaders("Accept-Language: en\r\n", "u"),
              "Accept-Language: en\r\n" + all.substr(0, all.find("Referer")) + "Referer: u\r\n");
}

// The header lines of a raw request, as "Name: value" texts.
bool hasLine(const std::string& request, const std::string& line) {
    // Putting CRLF on both sides matches only a whole header line, never the request line or a
    // longer value that starts the same way.
    return request.find("\r\n" + line + "\r\n") != std::string::npos;
}

TEST(HttpRequestWire, GetSendsTheAgentAndCompletedHeaders) {
    LoopbackServer server([](const std::string&) { return LoopbackServer::answer("hello"); });
    HttpClient client;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    // An empty method means GET, and a URL without a path requests "/".
    EXPECT_EQ(httpRequest(client, url, "", "", "", ""), "hello");
    EXPECT_EQ(httpRequest(client, url + "/ql/x?a=5", "GET", "", "X-Extra: 1\r\n", ""), "hello");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET / HTTP/1.1");
    EXPECT_TRUE(hasLine(requests[0], "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
    EXPECT_TRUE(hasLine(requests[0], "Referer: " + url));
    EXPECT_TRUE(hasLine(requests[0], "Accept-Language: zh-cn"));
    EXPECT_NE(requests[0].find("\r\nAccept: image/gif, "), std::string::npos);
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET /ql/x?a=5 HTTP/1.1");
    EXPECT_TRUE(hasLine(requests[1], "X-Extra: 1"));
}

// A reply longer than the request's limit fails as it arrives, whether its length is announced
// or only shows as the bytes come; one exactly at the limit is whole.
TEST(HttpRequestWire, RepliesBeyondTheLimitFail) {
    // The sizes sit exactly at the limit, one byte past it, and at 2^30 bytes. Each size is sent
    // both with and without a declared length.
    constexpr std::size_t kLimit = 4096;
    const struct {
        std::uint64_t bytes;
        bool announced;
    } cases[] = {{kLimit, true},
                 {kLimit, false},
                 {kLimit + 1, true},
                 {kLimit + 1, false},
                 {std::uint64_t{1} << 30, true},
                 {std::uint64_t{1} << 30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + (c.announced ? " announced" : " unannounced"));
        LoopbackServer server(
            [&c](const std::string&) { return LoopbackServer::Reply::filled(c.bytes, c.announced); });
        HttpClient client;
        HttpRequest request;
        request.url = server.url("/x");
        request.replyLimit = kLimit;
        const HttpResponse response = client.request(request);
        EXPECT_EQ(response.ok, c.bytes <= kLimit);
        if (c.bytes <= kLimit) {
            EXPECT_EQ(response.body, std::string(c.bytes, 'x'));
        } else {
            // A reply over the limit leaves no partial body, only the error text built for that
            // limit.
            EXPECT_EQ(response.body, "");
            EXPECT_EQ(response.error, replyTooLargeError(kLimit));
        }
    }
    // The limit of 4096 bytes appears in the message as 4 KB.
    EXPECT_EQ(replyTooLargeError(4096), "服务器的答复超过了 4 KB 的上限，已停止接收");
}

TEST(HttpRequestWire, PostSendsTheFormHeadersOnlyWithABody) {
    LoopbackServer server([](const std::string&) { return LoopbackServer::answer("ok"); });
    HttpClient client;
    EXPECT_EQ(httpRequest(client, server.url("/ql/WPasp2.asp"), "POST", "", "", "a=B&m=1"), "ok");
    EXPECT_EQ(httpRequest(client, server.url("/ql/WPasp2.asp"), "POST", "", "", ""), "ok");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "POST /ql/WPasp2.asp HTTP/1.1");
    EXPECT_TRUE(hasLine(requests[0], "Content-Type: application/x-www-form-urlencoded"));
    // The length 7 is the byte count of "a=B&m=1". The second POST has an empty body, so it must
    // carry neither form header.
    EXPECT_TRUE(hasLine(requests[0], "Content-Length: 7"));
    EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), "a=B&m=1");

    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "POST /ql/WPasp2.asp HTTP/1.1");
    EXPECT_EQ(requests[1].find("Content-Type"), std::string::npos);
    EXPECT_EQ(requests[1].find("Content-Length"), std::string::npos);
}

TEST(HttpRequestWire, LargeBodyGoesOutWithoutWaitingForContinue) {
    LoopbackServer server([](const std::string&) { return LoopbackServer::answer("ok"); });
    HttpClient client;
    const std::string body = "a=B&m=" + std::string(5000, '7');
    EXPECT_EQ(httpRequest(client, server.url(), "POST", "", "", body, 5), "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // No Expect header goes out, so the 5006-byte body travels with the request, and a server that
    // never answers 100 Continue still receives it.
    EXPECT_EQ(requests[0].find("Expect:"), std::string::npos);
    EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), body);
}

TEST(HttpRequestWire, AnyOtherMethodFailsWithoutSending) {
    LoopbackServer server([](const std::string&) { return LoopbackServer::answer("ok"); });
    HttpClient client;
    for (const char* method : {"PUT", "get", "HEAD"})
        EXPECT_EQ(httpRequest(client, server.url(), method, "", "", "x"), "") << method;
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpRequestWire, ErrorPagesAreReturnedAsBodies) {
    LoopbackServer server(
        [](const std::string&) { return LoopbackServer::answer("gone", "", "404 Not Found"); });
    HttpClient client;
    // A 404 status still yields its body as the result.
    EXPECT_EQ(httpRequest(client, server.url("/x"), "", "", "", ""), "gone");
}

TEST(HttpRequestWire, ACookieOfTheFirstAnswerGoesBackToTheSameHost) {
    LoopbackServer server([](const std::string& request) {
        // Only the first request, to /login, receives the cookie. The checks below show that it is
        // sent back by the same client and by no other.
        if (request.find("GET /login") == 0)
            return LoopbackServer::answer("token", "Set-Cookie: ASPSESSIONID=abc123; path=/\r\n");
        return LoopbackServer::answer("second");
    });
    HttpClient client;
    EXPECT_EQ(httpRequest(client, server.url("/login"), "", "", "", ""), "token");
    EXPECT_EQ(httpRequest(client, server.url("/query"), "POST", "", "", "a=B"), "second");
    HttpClient otherClient; // a separate client keeps its own cookies
    EXPECT_EQ(httpRequest(otherClient, server.url("/query"), "", "", "", ""), "second");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].find("Cookie:"), std::string::npos);
    EXPECT_TRUE(hasLine(requests[1], "Cookie: ASPSESSIONID=abc123"));
    EXPECT_EQ(requests[2].find("Cookie:"), std::string::npos);
}

TEST(HttpRequestWire, ThroughAProxyTheDefaultPortIs80) {
    // The proxy is a loopback server; the named host is never contacted.
    LoopbackServer proxy([](const std::string&) { return LoopbackServer::answer("via proxy"); });
    HttpClient client;
    // Blanks around the proxy address are expected to be ignored.
    const std::string proxyText = " 127.0.0.1:" + std::to_string(proxy.port()) + " ";
    EXPECT_EQ(httpRequest(client, "http://update.example/ql/1.asp", "", proxyText, "", ""), "via proxy");
    EXPECT_EQ(httpRequest(client, "http://update.example:8080", "", proxyText, "", ""), "via proxy");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string first = requests[0].substr(0, requests[0].find("\r\n"));
    // When the URL names no port, the request line may either state 80 or leave the port out, and
    // both forms pass.
    EXPECT_TRUE(first == "GET http://update.example/ql/1.asp HTTP/1.1" ||
                first == "GET http://update.example:80/ql/1.asp HTTP/1.1")
        << first;
    EXPECT_TRUE(hasLine(requests[0], "Host: update.example"));
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET http://update.example:8080/ HTTP/1.1");
    // A port other than 80 stays in both the absolute request line and the Host header.
    EXPECT_TRUE(hasLine(requests[1], "Host: update.example:8080"));
}

TEST(HttpRequestWire, AnUnreachableHostGivesAnEmptyResult) {
    HttpClient client;
    // closedPort gives a port with no listener, so the connection fails and the call returns "".
    const std::string url = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/";
    EXPECT_EQ(httpRequest(client, url, "", "", "", ""), "");
}

TEST(HttpRequestWire, ASilentServerRunsIntoTheTimeOut) {
    // The handler returns an empty reply, so the server sends nothing, and with a one-second bound
    // the call ends empty after the request has arrived.
    LoopbackServer server([](const std::string&) { return std::string(); });
    HttpClient client;
    EXPECT_EQ(httpRequest(client, server.url("/slow"), "", "", "", "", 1), "");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpRequestWire, CancellationEndsAWaitingRequest) {
    LoopbackServer server([](const std::string&) { return std::string(); });
    HttpClient client;
    CancellationToken token;
    // The canceller waits until the server has recorded the request, so cancelling interrupts a
    // call that is already waiting for its reply.
    std::thread canceller([&] {
        while (server.requests().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        token.cancel();
    });
    // The default 90-second bound would hold this test far longer than a cancelled call takes.
    EXPECT_EQ(httpRequest(client, server.url(), "", "", "", "", kDefaultRequestSeconds, &token), "");
    canceller.join();

    // A token cancelled beforehand sends nothing at all.
    EXPECT_EQ(httpRequest(client, server.url(), "", "", "", "", 5, &token), "");
    EXPECT_EQ(server.requests().size(), 1u);
}

} // namespace
} // namespace ql
