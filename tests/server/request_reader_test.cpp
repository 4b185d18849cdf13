// The front's reading of requests off the bytes of a connection, and of form texts.

#include "server/form_text.h"
#include "server/request_reader.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

using Step = RequestReader::Step;

// Feeds `bytes` to the reader in pieces of `piece` bytes and returns the first step that is not
// NeedMore (NeedMore when every byte was taken without one).
Step feed(RequestReader& reader, std::string_view bytes, std::size_t piece = 1 << 20) {
    // Each piece is copied into the span that room() returns, received() reports how many bytes
    // were written, and advance() parses them. The tests feed the reader in this room, received,
    // advance order; the default piece of 1 MiB feeds most inputs whole.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        const std::span<char> room = reader.room(part.size());
        std::copy(part.begin(), part.end(), room.begin());
        reader.received(part.size());
        if (const Step step = reader.advance(); step != Step::NeedMore)
            return step;
    }
    return Step::NeedMore;
}

int refusal(std::string_view bytes, const HttpLimits& limits = {}) {
    RequestReader reader(limits);
    // 0 means the input was not refused: either a request was read, or more bytes are needed.
    return feed(reader, bytes) == Step::Refused ? reader.refusal().status : 0;
}

// Every request in `bytes` fed in pieces of `piece` bytes: "METHOD path body" each, and
// "refused STATUS" for a refusal.
std::vector<std::string> readAll(std::string_view bytes, std::size_t piece) {
    // Unlike feed, this keeps calling advance after each piece until it returns NeedMore, so
    // several pipelined requests in one piece all come out.
    RequestReader reader({});
    std::vector<std::string> read;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        const std::span<char> room = reader.room(part.size());
        std::copy(part.begin(), part.end(), room.begin());
        reader.received(part.size());
        // Steps other than Refused and Done, such as Continue, are passed over.
        for (Step step; (step = reader.advance()) != Step::NeedMore;) {
            if (step == Step::Refused) {
                read.push_back("refused " + std::to_string(reader.refusal().status));
                return read;
            }
            if (step == Step::Done)
                read.push_back(reader.request().method + " " + reader.request().path + " " +
                               reader.request().body);
        }
    }
    return read;
}

TEST(RequestReader, ReadsWhatClientsSendInAnyPieces) {
    // A leading empty line, a POST with a 7-byte body, then a GET and a HEAD without bodies; each
    // expected path leaves out its query string.
    const std::string bytes =
        "\r\nPOST /ql/WPasp2.asp?a=B HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 7\r\n\r\n"
        "m=12345\r\nGET /health HTTP/1.1\r\n\r\nHEAD /ql/1.asp?c=cqssc HTTP/1.1\r\n\r\n";
    const std::vector<std::string> expected = {"POST /ql/WPasp2.asp m=12345", "GET /health ",
                                               "HEAD /ql/1.asp "};
    // Pieces of 1, 2 and 7 bytes and the whole input must all give the same three requests, so the
    // result does not depend on where reads split.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, bytes.size()})
        EXPECT_EQ(readAll(bytes, piece), expected) << piece;

    RequestReader reader({});
    // feed stops at the first Done, so request() here is the POST.
    ASSERT_EQ(feed(reader, bytes), Step::Done);
    const IncomingRequest& request = reader.request();
    EXPECT_EQ(request.query, "a=B");
    EXPECT_TRUE(request.keepAlive);
    // header() finds the header sent as Host when asked for host, so names are matched regardless
    // of case.
    EXPECT_EQ(request.header("host"), "127.0.0.1");
    EXPECT_EQ(request.header("content-length"), "7");

    // HTTP/1.0 closes unless Keep-Alive is sent, and a close token anywhere in a Connection list
    // ends keep-alive. Percent escapes in the path are decoded, an absolute-form target is cut to
    // its path, and Content-Encoding identity is accepted.
    const struct {
        std::string head;
        bool keepAlive;
        std::string path;
    } cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", false, "/"},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true, "/"},
        {"GET /a%20b HTTP/1.1\r\nConnection: TE, close\r\n\r\n", false, "/a b"},
        {"GET http://example.test/ql/1.asp?c=1 HTTP/1.1\r\n\r\n", true, "/ql/1.asp"},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Encoding: identity\r\n\r\nabc", true, "/"},
    };
    for (const auto& c : cases) {
        RequestReader one({});
        ASSERT_EQ(feed(one, c.head), Step::Done) << c.head;
        EXPECT_EQ(one.request().keepAlive, c.keepAlive) << c.head;
        EXPECT_EQ(one.request().path, c.path) << c.head;
    }
}

TEST(RequestReader, AsksForContinueBeforeTheBody) {
    RequestReader reader({});
    // With Expect 100-continue, the reader stops with Continue once the head is in, before any
    // body byte arrives.
    EXPECT_EQ(feed(reader, "POST /x HTTP/1.1\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n"),
              Step::Continue);
    // A second advance with nothing new is NeedMore rather than Continue again; the two body bytes
    // then complete the request.
    EXPECT_EQ(reader.advance(), Step::NeedMore);
    EXPECT_EQ(feed(reader, "ok"), Step::Done);
    EXPECT_EQ(reader.request().body, "ok");
}

TEST(RequestReader, RefusesAHeadPastItsBoundsAsSoonAsItPassesThem) {
    const HttpLimits limits;
    RequestReader waiting(limits);
    // A head without its closing blank line waits for more, and between() is false while such a
    // head is half read.
    EXPECT_EQ(feed(waiting, "GET / HTTP/1.1\r\nHost: x\r\n"), Step::NeedMore);
    EXPECT_FALSE(waiting.between());
    // A head past maxHeadBytes gets 431, and a request line past maxRequestLine gets 414, with or
    // without the rest of the request, so the reader does not wait for the end first.
    EXPECT_EQ(refusal("GET / HTTP/1.1\r\n" + std::string(limits.maxHeadBytes, 'a')), 431);
    EXPECT_EQ(refusal("GET / HTTP/1.1\r\nX: " + std::string(limits.maxHeadBytes, 'a') + "\r\n\r\n"), 431);
    EXPECT_EQ(refusal("GET /" + std::string(limits.maxRequestLine, 'a')), 414);
    EXPECT_EQ(refusal("GET /" + std::string(limits.maxRequestLine, 'a') + " HTTP/1.1\r\n\r\n"), 414);
    // Empty lines before a request count toward the head: a client pushing them is refused
    // after the head's bound, not served forever.
    std::string lines;
    // CRLF pairs are added until the text reaches maxHeadBytes, so these empty lines alone fill
    // the head's bound.
    while (lines.size() < limits.maxHeadBytes)
        lines += "\r\n";
    EXPECT_EQ(refusal(lines), 431);
    // The request after 4000 bytes of empty lines is just under maxHeadBytes on its own, about
    // 4000 - 25 bytes short, so the 431 comes only because the empty lines are counted.
    EXPECT_EQ(refusal(lines.substr(0, 4000) +
                      "GET / HTTP/1.1\r\nX: " + std::string(limits.maxHeadBytes - 4000, 'a') + "\r\n\r\n"),
              431);
}

TEST(RequestReader, RefusesWhatCouldCostMoreThanItsSize) {
    HttpLimits limits;
    std::string manyHeaders = "GET / HTTP/1.1\r\n";
    // i runs from 0 to maxHeaders inclusive, so the head carries one header more than the bound.
    for (std::size_t i = 0; i <= limits.maxHeaders; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    manyHeaders += "\r\n";
    // Chunked bodies get 411 and compressed ones 415. A body past 65536 bytes gets 413. A
    // Content-Length that overflows, is negative, is repeated or is a list gets 400, as do a
    // repeated or listed Content-Encoding, %00 or a bad escape in the path, and a target without a
    // leading slash. Other 400s: a header name with a space, a folded line, a control byte, a
    // method with a non-token character, and leading bare line feeds. HTTP/2.0 gets 505.
    const struct {
        std::string head;
        int status;
    } cases[] = {
        {manyHeaders, 431},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
        {"POST / HTTP/1.1\r\nContent-Length: 10\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 411},
        {"POST / HTTP/1.1\r\nContent-Length: 10\r\nContent-Encoding: gzip\r\n\r\n", 415},
        {"POST / HTTP/1.1\r\nContent-Length: 10\r\nContent-Encoding: deflate\r\n\r\n", 415},
        {"POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", 413},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
        // One value per framing header: a second one, or a list, is refused whatever the first says.
        {"POST / HTTP/1.1\r\nTransfer-Encoding:\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n",
         400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding:\r\n\r\nhello", 411},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\nhello", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Encoding:\r\nContent-Encoding: gzip\r\n\r\nhello",
         400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Encoding: identity, gzip\r\n\r\nhello", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Encoding: identity\r\nContent-Encoding: "
         "identity\r\n\r\nhello",
         400},
        {"GET /ql/ad/a%00.png HTTP/1.1\r\n\r\n", 400},
        {"GET /%zz HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\n\r\n", 505},
        {"GET nothing HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nBad Header: 1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n folded: 1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nX: a\x01\r\n\r\n", 400},
        {"G(T / HTTP/1.1\r\n\r\n", 400},
        {"GET /\x01 HTTP/1.1\r\n\r\n", 400},
        {"\n\nGET / HTTP/1.1\r\n\r\n", 400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.head, limits), c.status) << c.head.substr(0, 80);
}

// Every line of a head ends in CRLF; any other line break is a bad request (400), never a
// request of an unsupported version (505), whether it comes at once or a byte at a time.
TEST(RequestReader, LinesThatDoNotEndInCrlfAreBadRequests) {
    // A leading CRLF before the request line is skipped, but a leading bare LF or a lone CR
    // anywhere is refused. A request line without a version is 400, and HTTP/2.0 ending in bare
    // LFs is 400 rather than 505, so line endings are judged before the version.
    const struct {
        std::string head;
        int status; // 0: read
    } cases[] = {
        {"GET /health HTTP/1.1\r\nHost: x\r\n\r\n", 0},
        {"\r\nGET /health HTTP/1.1\r\nHost: x\r\n\r\n", 0},
        {"GET /health HTTP/1.1\nHost: x\n\n", 400},
        {"GET /health HTTP/1.0\n\n", 400},
        {"GET /health HTTP/2.0\n\n", 400},
        {"GET /health HTTP/1.1\r\nHost: x\n\n", 400},
        {"GET /health HTTP/1.1\r\nHost: x\r\n\n", 400},
        {"GET /health HTTP/1.1\r\nHost: x\n\r\n", 400},
        {"GET /health HTTP/1.1\n\r\n", 400},
        {"GET /health HTTP/1.1\r\r\n\r\n", 400},
        {"GET /health HTTP/1.1\rHost: x\r\n\r\n", 400},
        {"GET /health HTTP/1.1\r\nHost: x\rY: 1\r\n\r\n", 400},
        {"\nGET /health HTTP/1.1\r\n\r\n", 400},
        {"GET /health\r\n\r\n", 400},
        {"GET /health HTTP/2.0\r\n\r\n", 505},
    };
    for (const auto& c : cases)
        for (const std::size_t piece : {std::size_t{1}, c.head.size()}) {
            RequestReader reader({});
            const Step step = feed(reader, c.head, piece);
            // -1 stands for a NeedMore end, which no case expects, so a malformed line must be
            // refused at once even when it arrives one byte at a time.
            EXPECT_EQ(step == Step::Refused ? reader.refusal().status
                      : step == Step::Done  ? 0
                                            : -1,
                      c.status)
                << testing::PrintToString(c.head) << " in pieces of " << piece;
        }
}

TEST(RequestReader, ARefusalKeepsTheRequestLineForTheReply) {
    RequestReader reader({});
    ASSERT_EQ(feed(reader,
                   "POST /ql/WPasp2.asp?a=B HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\n"),
              Step::Refused);
    // The refusal carries the method and the path without its query, so a reply can be made for
    // the request that was refused.
    EXPECT_EQ(reader.refusal().status, 415);
    EXPECT_EQ(reader.refusal().method, "POST");
    EXPECT_EQ(reader.refusal().path, "/ql/WPasp2.asp");
    // Once refused, the reader stays refused on later calls.
    EXPECT_EQ(reader.advance(), Step::Refused);
}

TEST(FormText, KeysValuesAndEscapes) {
    FormFields fields;
    // The empty piece between && is skipped, and x with no = reads as empty. + becomes a space and
    // %41 becomes A, while the bad escape %zz stays as written. The size of 5 counts the second a
    // as well: every repeat is stored, but formValue returns the first one.
    readFormText("a=B&m=100562&&x&s=a+b%41%zz&a=C", fields);
    EXPECT_EQ(formValue(fields, "a"), "B"); // the first of a repeated key
    EXPECT_EQ(formValue(fields, "m"), "100562");
    EXPECT_EQ(formValue(fields, "x"), "");
    EXPECT_EQ(formValue(fields, "s"), "a bA%zz");
    EXPECT_EQ(formValue(fields, "missing"), "");
    EXPECT_EQ(fields.size(), 5u);
}

} // namespace
} // namespace ql
