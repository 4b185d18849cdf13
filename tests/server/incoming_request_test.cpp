// The front's reading of request heads and form texts.

#include "server/form_text.h"
#include "server/incoming_request.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

using Outcome = HeadReading::Outcome;

TEST(RequestHead, ReadsWhatClientsSend) {
    IncomingRequest request;
    const std::string head =
        "\r\nPOST /ql/WPasp2.asp?a=B HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 7\r\n"
        "Expect: 100-continue\r\n\r\nm=12345";
    // A leading blank line before the request line is skipped; headLength stops at the blank line,
    // leaving the seven body bytes, and the query is split off the path at '?'.
    const HeadReading reading = readRequestHead(head, {}, request);
    ASSERT_EQ(reading.outcome, Outcome::Done) << reading.reason;
    EXPECT_EQ(reading.headLength, head.size() - 7);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/ql/WPasp2.asp");
    EXPECT_EQ(request.query, "a=B");
    EXPECT_EQ(request.contentLength, 7u);
    EXPECT_TRUE(request.keepAlive);
    EXPECT_TRUE(request.expectContinue);
    // The lowercase name finds the header sent as "Host".
    EXPECT_EQ(request.header("host"), "127.0.0.1");

    // HTTP/1.0 closes unless Connection has Keep-Alive; a close token anywhere in the list ends
    // keep-alive; the path is percent-decoded; an absolute URL keeps only its path.
    const struct {
        std::string head;
        bool keepAlive;
        std::string path;
    } cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", false, "/"},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true, "/"},
        {"GET /a%20b HTTP/1.1\r\nConnection: TE, close\r\n\r\n", false, "/a b"},
        {"GET http://example.test/ql/1.asp?c=1 HTTP/1.1\r\n\r\n", true, "/ql/1.asp"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(readRequestHead(c.head, {}, request).outcome, Outcome::Done) << c.head;
        EXPECT_EQ(request.keepAlive, c.keepAlive) << c.head;
        EXPECT_EQ(request.path, c.path) << c.head;
    }
}

TEST(RequestHead, WaitsForTheWholeHeadWithinItsBounds) {
    HttpLimits limits;
    IncomingRequest request;
    // Without the blank line that ends the head, and with no bytes at all, the reader asks for
    // more instead of refusing.
    EXPECT_EQ(readRequestHead("GET / HTTP/1.1\r\nHost: x\r\n", limits, request).outcome, Outcome::NeedMore);
    EXPECT_EQ(readRequestHead("", limits, request).outcome, Outcome::NeedMore);
    // A head that never ends is refused as soon as it passes its bound, not when it ends.
    EXPECT_EQ(
        readRequestHead("GET / HTTP/1.1\r\n" + std::string(limits.maxHeadBytes, 'a'), limits, request).status,
        431);
    // A request line past maxRequestLine gets 414 even before its line end arrives.
    EXPECT_EQ(readRequestHead("GET /" + std::string(limits.maxRequestLine, 'a'), limits, request).status,
              414);
}

TEST(RequestHead, RefusesWhatCouldCostMoreThanItsSize) {
    HttpLimits limits;
    std::string manyHeaders = "GET / HTTP/1.1\r\n";
    // Running to maxHeaders inclusive makes one header more than the bound allows.
    for (std::size_t i = 0; i <= limits.maxHeaders; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    manyHeaders += "\r\n";
    // Chunked bodies get 411 and compressed ones 415; 65537 bytes is over the body bound, while
    // the 65536 with identity encoding below is read. An overflowing, negative or repeated length,
    // a NUL or bad escape in the path, an unknown version, a target without a slash, a bad header
    // name, a folded line, a control byte and a bad method character are all refused.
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
        {"GET /ql/ad/a%00.png HTTP/1.1\r\n\r\n", 400},
        {"GET /%zz HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\n\r\n", 505},
        {"GET nothing HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nBad Header: 1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n folded: 1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nX: a\x01\r\n\r\n", 400},
        {"G(T / HTTP/1.1\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        IncomingRequest request;
        const HeadReading reading = readRequestHead(c.head, limits, request);
        EXPECT_EQ(reading.outcome, Outcome::Refused) << c.head.substr(0, 60);
        EXPECT_EQ(reading.status, c.status) << c.head.substr(0, 60);
    }
    IncomingRequest request;
    EXPECT_EQ(
        readRequestHead("POST / HTTP/1.1\r\nContent-Length: 65536\r\nContent-Encoding: identity\r\n\r\n",
                        limits, request)
            .outcome,
        Outcome::Done);
}

// An empty pair is dropped, a key without '=' gets an empty value, '+' becomes a space and %41 an
// 'A', while a bad escape such as %zz stays as written; both "a" pairs are kept, which makes five
// fields.
TEST(FormText, KeysValuesAndEscapes) {
    FormFields fields;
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
