/*
 * Tests RemoteQuery. It first fetches a token with a plain GET on the query endpoint, then posts
 * the scrambled four-part request. It keeps the parsed rows for queryField and the transport's
 * failure text for failure(). Most tests script both replies through ScriptedTransport and inspect
 * the requests sent. Two use the real HttpClient, once against a closed port and once against a
 * LoopbackServer offering a 1 GiB reply.
 */
#include "net/remote_query.h"

#include "net/escape_text.h"
#include "net/query_layout.h"
#include "net/scramble.h"

#include "loopback_server.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// Answers the token request and the query with canned texts and keeps what was asked.
class ScriptedTransport : public HttpTransport {
  public:
    std::string token = "tok42";
    std::string answer;
    std::string tokenFailure; // not empty: the token request fails with it
    std::vector<HttpRequest> seen;

    // An empty method marks the token request. Only that request can be made to fail, and every
    // other request gets answer with status 200.
    HttpResponse request(const HttpRequest& request, const CancellationToken*) override {
        seen.push_back(request);
        if (request.method.empty() && !tokenFailure.empty())
            return {false, 0, {}, tokenFailure};
        return {true, 200, request.method.empty() ? token : answer, {}};
    }
};

// ScriptedTransport never contacts port 1. The offset 250 lies inside the accepted range, so it is
// used as given.
QueryConfig testConfig(long long offset = 250) {
    return {"http://127.0.0.1:1/ql/WPasp2.asp", "qlstore.mdb", offset};
}

// One reply row gives the result 1. Unscrambling the digits after a=B&m= with the same offset
// yields the database, the SQL, the token from the GET reply and the default mode 2.
TEST(RemoteQuery, SendsTheTokenGetThenTheScrambledPost) {
    ScriptedTransport transport;
    transport.answer = composeQueryReply({{"1.2", "http://h/u"}});
    RemoteQuery query(transport, testConfig());
    EXPECT_EQ(query.remoteQuery("select 版本号,更新URL from BZ where id=1"), 1);

    ASSERT_EQ(transport.seen.size(), 2u);
    EXPECT_EQ(transport.seen[0].url, "http://127.0.0.1:1/ql/WPasp2.asp?a=5");
    EXPECT_EQ(transport.seen[0].method, "");
    EXPECT_EQ(transport.seen[0].timeoutSeconds, 90);
    EXPECT_EQ(transport.seen[0].replyLimit, kTokenReplyLimit);
    const HttpRequest& post = transport.seen[1];
    EXPECT_EQ(post.url, "http://127.0.0.1:1/ql/WPasp2.asp");
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.timeoutSeconds, 90);
    EXPECT_EQ(post.replyLimit, kQueryReplyLimit);
    ASSERT_EQ(post.body.rfind("a=B&m=", 0), 0u);

    // The server's side of the parameter gives back the four parts.
    const UnscrambleResult inner = unscrambleParameter(post.body.substr(6), 250);
    ASSERT_TRUE(inner.ok()) << inner.error;
    const std::optional<QueryRequest> parts = parseQueryRequest(inner.text);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->database, "qlstore.mdb");
    EXPECT_EQ(parts->sql, "select 版本号,更新URL from BZ where id=1");
    EXPECT_EQ(parts->token, "tok42");
    EXPECT_EQ(parts->mode, "2");
}

// Each of 0, 99 and 601 is outside the accepted range, so the post reads back only with
// effectiveScrambleOffset's default. The mode 7 still arrives as given.
TEST(RemoteQuery, OffsetOutsideTheRangeUsesTheSharedDefault) {
    for (long long offset : {0LL, 99LL, 601LL}) {
        ScriptedTransport transport;
        RemoteQuery query(transport, testConfig(offset));
        query.remoteQuery("select 1", "7");
        ASSERT_EQ(transport.seen.size(), 2u);
        const UnscrambleResult inner =
            unscrambleParameter(transport.seen[1].body.substr(6), effectiveScrambleOffset(offset));
        ASSERT_TRUE(inner.ok()) << offset << ": " << inner.error;
        EXPECT_EQ(parseQueryRequest(inner.text)->mode, "7");
    }
}

// A leading negative integer is the code, clamped to the 32-bit minimum when too large. -0.5 and
// empty text give 0 with no rows, and other text reads as rows counted by the code.
TEST(RemoteQuery, AnswersAndFields) {
    const struct {
        const char* answer;
        int code;
        std::size_t rows;
    } cases[] = {
        {"-5", -5, 0},      {"-1", -1, 0},    {"-3333333333333333333", -2147483647 - 1, 0},
        {"-0.5", 0, 0},     {"", 0, 0},       {"not a number", 1, 1},
        {"a%u0444b", 2, 2}, {"%u0444", 1, 1}, // a separator at the very end adds no row
    };
    for (const auto& c : cases) {
        ScriptedTransport transport;
        transport.answer = c.answer;
        RemoteQuery query(transport, testConfig());
        EXPECT_EQ(query.remoteQuery("select 1"), c.code) << c.answer;
        EXPECT_EQ(query.queryRows().size(), c.rows) << c.answer;
    }
}

// Row 2 has one field, so its second column gives -2. For (-1, 5) the -3 of a bad index wins over
// -2.
TEST(RemoteQuery, FieldAccessMarkers) {
    ScriptedTransport transport;
    transport.answer = composeQueryReply({{"2.0", "http://h/new", "通知"}, {"x"}});
    RemoteQuery query(transport, testConfig());
    ASSERT_EQ(query.remoteQuery("select 版本号,更新URL,备用1 from BZ"), 2);
    const struct {
        int row, column;
        const char* expected;
    } cases[] = {
        {1, 1, "2.0"}, {1, 2, "http://h/new"}, {1, 3, "通知"}, {2, 1, "x"},  {1, 4, "-2"},
        {2, 2, "-2"},  {3, 1, "-1"},           {0, 1, "-3"},   {1, 0, "-3"}, {-1, 5, "-3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query.queryField(c.row, c.column), c.expected) << c.row << "," << c.column;

    // A new query empties the rows first: a failed one leaves none.
    transport.answer = "-3";
    EXPECT_EQ(query.remoteQuery("select 1"), -3);
    EXPECT_EQ(query.queryField(1, 1), "-1");
}

// The connection is refused, so the query gives 0 and leaves no rows.
TEST(RemoteQuery, NoServerGivesNoRows) {
    HttpClient client;
    QueryConfig config = testConfig();
    config.queryEndpoint =
        "http://127.0.0.1:" + std::to_string(test::LoopbackServer::closedPort()) + "/ql/WPasp2.asp";
    RemoteQuery query(client, config);
    EXPECT_EQ(query.remoteQuery("select 推荐平台 from BZ where id=1"), 0);
    EXPECT_EQ(query.queryField(1, 1), "-1");
}

// The token failure stops the query before the POST. Its reason stays in failure() until the next
// query clears it.
TEST(RemoteQuery, AFailedTokenRequestEndsTheQueryWithItsReason) {
    ScriptedTransport transport;
    transport.tokenFailure = "Timeout was reached";
    transport.answer = composeQueryReply({{"1.2"}});
    RemoteQuery query(transport, testConfig());
    EXPECT_EQ(query.remoteQuery("select 1"), 0);
    EXPECT_EQ(transport.seen.size(), 1u); // no query sent after it
    EXPECT_EQ(query.failure(), "Timeout was reached");
    EXPECT_EQ(query.queryField(1, 1), "-1");

    transport.tokenFailure.clear();
    EXPECT_EQ(query.remoteQuery("select 1"), 1);
    EXPECT_EQ(query.failure(), "");
}

// The query page answers every request with more than its limit, announced or not: the query
// fails at the token, having kept no more of it than the limit.
TEST(RemoteQuery, AnOversizedTokenReplyEndsTheQuery) {
    // 1 << 30 filler bytes are far past kTokenReplyLimit. The server sends them until the client
    // hangs up, and only the token GET reaches it.
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced);
        test::LoopbackServer server([announced](const std::string&) {
            return test::LoopbackServer::Reply::filled(std::size_t{1} << 30, announced);
        });
        HttpClient client;
        QueryConfig config = testConfig();
        config.queryEndpoint = server.url("/ql/WPasp2.asp");
        RemoteQuery query(client, config);
        EXPECT_EQ(query.remoteQuery("select 1"), 0);
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(query.failure(), replyTooLargeError(kTokenReplyLimit));
    }
}

// The GET is still sent, but the cancelled token stops the query before the POST, giving 0 and no
// rows.
TEST(RemoteQuery, CancelledQueryStopsAfterTheToken) {
    ScriptedTransport transport;
    transport.answer = "%41";
    CancellationToken token;
    token.cancel();
    RemoteQuery query(transport, testConfig());
    EXPECT_EQ(query.remoteQuery("select 1", "", &token), 0);
    EXPECT_EQ(transport.seen.size(), 1u);
    EXPECT_TRUE(query.queryRows().empty());
}

} // namespace
} // namespace ql
