// The self-update's network side: the request text, the arrivals of the answer and their bounds,
// and the signature check.
#include "net/update_receiver.h"
#include "net/update_request.h"
#include "net/update_signature.h"

#include "base/hex_text.h"
#include "support/test_signing_key.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

using test::TestKey;

// An upper-case scheme is dropped while the host keeps its case. The UTF-8 path goes unescaped
// into the GET line, each header line ends in CRLF, and an empty line comes last.
TEST(UpdateRequest, TheRequestTextByteForByte) {
    const UpdateRequest request = updateRequest("HTTP://Files.Example/ql/青鸾数策2.0.exe");
    EXPECT_EQ(request.host, "Files.Example");
    EXPECT_EQ(request.path, "/ql/青鸾数策2.0.exe");
    EXPECT_EQ(request.connectHost, "Files.Example");
    EXPECT_EQ(request.connectPort, 80);
    EXPECT_EQ(request.text,
              "GET /ql/青鸾数策2.0.exe HTTP/1.1\r\n"
              "Host: Files.Example\r\n"
              "Accept: */*\r\n"
              "Accept-Language: zh-cn\r\n"
              "Accept-Encoding: gzip, deflate\r\n"
              "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)\r\n"
              "Connection: Keep-Alive\r\n"
              "\r\n");
}

// A missing path becomes "/" and a missing scheme is accepted. A port is split off for connecting
// while Host keeps host:port, and port 0 stays 0 rather than becoming 80.
TEST(UpdateRequest, HostsAndPaths) {
    const struct {
        const char* url;
        const char* host;
        const char* path;
        const char* connectHost;
        int connectPort;
    } cases[] = {
        {"http://files.example", "files.example", "/", "files.example", 80},
        {"files.example/a", "files.example", "/a", "files.example", 80},
        {"http://127.0.0.1:8360/ql/update/x", "127.0.0.1:8360", "/ql/update/x", "127.0.0.1", 8360},
        {"http://h:0/x", "h:0", "/x", "h", 0},
    };
    for (const auto& c : cases) {
        const UpdateRequest request = updateRequest(c.url);
        EXPECT_EQ(request.host, c.host) << c.url;
        EXPECT_EQ(request.path, c.path) << c.url;
        EXPECT_EQ(request.connectHost, c.connectHost) << c.url;
        EXPECT_EQ(request.connectPort, c.connectPort) << c.url;
        EXPECT_NE(request.text.find("Host: " + std::string(c.host) + "\r\n"), std::string::npos) << c.url;
    }
}

// The first line whose name matches, in any case, is used, giving 42 before 7. The value is the
// second space-separated part, so a double space or no space gives 0, as does a header with no
// such line.
TEST(HeaderContentLength, FirstMatchingLineSecondPart) {
    const struct {
        const char* header;
        long long expected;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 512000\r\n\r\n", 512000},
        {"HTTP/1.1 200 OK\r\ncontent-length: 42\r\nContent-Length: 7\r\n\r\n", 42},
        {"HTTP/1.1 200 OK\r\nContent-Length:  42\r\n\r\n", 0}, // the second part is empty
        {"HTTP/1.1 200 OK\r\nContent-Length:42\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\n\r\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(headerContentLength(c.header), c.expected) << c.header;
}

// One decimal is shown and dropped when zero: 1000/512000 = 0.195% shows as 0.2, 1/3 as 33.3, and
// 256000/512000 as 50.
TEST(UpdateProgressText, OneDecimal) {
    EXPECT_EQ(updateProgressText(1000, 512000), "升级中   0.2%");
    EXPECT_EQ(updateProgressText(256000, 512000), "升级中   50%");
    EXPECT_EQ(updateProgressText(1, 3), "升级中   33.3%");
    EXPECT_EQ(updateProgressText(512000, 512000), "升级中   100%");
}

// Also used with lengths far above the bound, to check that the header alone leads to refusal.
std::string header(long long length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

// What the window does with the steps: the file's bytes, the statuses, the writes.
struct Applied {
    int creates = 0;
    int writes = 0;
    std::string file;
    std::vector<std::string> statuses;
    bool complete = false;

    // A create step empties the file before appending its own bytes, and complete stays set once
    // any step reports it.
    void apply(const ArrivalStep& step) {
        creates += step.createFile;
        if (step.createFile)
            file.clear();
        if (!step.write.empty())
            ++writes;
        file += step.write;
        statuses.insert(statuses.end(), step.statuses.begin(), step.statuses.end());
        complete = complete || step.complete;
    }
};

// The pattern i*31 mod 251 repeats every 251 bytes, a length the 1000-byte chunks do not divide,
// so a misplaced chunk fails the comparison.
std::string bodyOf(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 31 % 251);
    return body;
}

// One header arrival carrying 1000 bytes plus 511 more arrivals make 512. Writes at arrivals 0,
// 50, ..., 500 and one at completion make 12, and 51000 of 512000 is 9.96%, shown as 10.
TEST(UpdateReceiver, WritesEveryFiftyArrivalsAndCompletes) {
    const std::string body = bodyOf(512000);
    UpdateReceiver receiver;
    Applied applied;
    applied.apply(receiver.receive(header(512000) + body.substr(0, 1000)));
    for (std::size_t at = 1000; at < body.size(); at += 1000) {
        EXPECT_FALSE(applied.complete);
        applied.apply(receiver.receive(body.substr(at, 1000)));
    }
    EXPECT_TRUE(applied.complete);
    EXPECT_EQ(applied.creates, 1);
    EXPECT_EQ(applied.file, body);
    // 512 arrivals: writes after arrivals 0, 50, .., 500 and the rest at completion.
    EXPECT_EQ(applied.writes, 12);
    ASSERT_EQ(applied.statuses.size(), 12u);
    EXPECT_EQ(applied.statuses.front(), "升级中   0.2%");
    EXPECT_EQ(applied.statuses[1], "升级中   10%"); // 51000 of 512000 bytes
    EXPECT_EQ(applied.statuses.back(), "完成，将运行最新版本");
    EXPECT_EQ(receiver.bytesReceived(), 512000);

    // Nothing arrives after completion.
    const ArrivalStep late = receiver.receive("more");
    EXPECT_TRUE(late.write.empty());
    EXPECT_FALSE(late.createFile);
}

// The splits fall early in the header, two bytes short of its end (closing CRLF missing) and
// exactly at its end. Only the last lets the first arrival create the file.
TEST(UpdateReceiver, AHeaderSplitOverTwoArrivals) {
    const std::string answer = header(5000) + bodyOf(5000);
    const std::size_t headerSize = header(5000).size();
    for (std::size_t split : {std::size_t{1}, std::size_t{20}, headerSize - 2, headerSize}) {
        UpdateReceiver receiver;
        Applied applied;
        applied.apply(receiver.receive(answer.substr(0, split)));
        // Until its empty line has come the header is incomplete and nothing is created.
        EXPECT_EQ(applied.creates, split < headerSize ? 0 : 1) << split;
        applied.apply(receiver.receive(answer.substr(split, 3000)));
        applied.apply(receiver.receive(answer.substr(split + 3000)));
        EXPECT_EQ(receiver.contentLength(), 5000) << split;
        EXPECT_TRUE(applied.complete) << split;
        EXPECT_EQ(applied.file, bodyOf(5000)) << split;
    }
}

// Without a length the first arrival completes the download and carries only the final status.
TEST(UpdateReceiver, WithoutContentLengthTheFirstArrivalCompletes) {
    UpdateReceiver receiver;
    Applied applied;
    applied.apply(receiver.receive("HTTP/1.1 404 Not Found\r\n\r\nnot here"));
    EXPECT_TRUE(applied.complete);
    EXPECT_EQ(applied.file, "not here");
    EXPECT_EQ(applied.statuses, std::vector<std::string>{"完成，将运行最新版本"});
}

// Half of kMaxHeaderBytes twice, plus one byte, passes the header bound with no empty line, so the
// receiver ends with an empty created file.
TEST(UpdateReceiver, AnAnswerWithoutAnyHeaderEndWritesNothing) {
    UpdateReceiver receiver;
    Applied applied;
    const std::string noise(UpdateReceiver::kMaxHeaderBytes / 2, 'x');
    applied.apply(receiver.receive(noise));
    EXPECT_FALSE(applied.complete);
    applied.apply(receiver.receive(noise + "y"));
    EXPECT_TRUE(applied.complete);
    EXPECT_EQ(applied.creates, 1);
    EXPECT_TRUE(applied.file.empty());
}

// The empty arrival adds no status, so 4000 of 10000 leaves only 40%.
TEST(UpdateReceiver, ConnectionClosedEarlyLeavesItIncomplete) {
    UpdateReceiver receiver;
    Applied applied;
    applied.apply(receiver.receive(header(10000) + bodyOf(4000)));
    applied.apply(receiver.receive(std::string()));
    EXPECT_FALSE(applied.complete);
    EXPECT_EQ(applied.statuses, std::vector<std::string>{"升级中   40%"});
}

// Lengths above kMaximumUpdateBytes, including 2^32 and a value near the top of long long, are
// refused on the header alone: the step and the receiver report tooLarge, and no file is created
// or written. The bound itself and 600000 are accepted and create the file, but 1000 body bytes
// complete neither.
TEST(UpdateReceiver, AnAnnouncedLengthAboveTheBoundIsRefusedBeforeAnyFile) {
    const struct {
        long long announced;
        bool refused;
    } cases[] = {
        {4294967296LL, true},
        {kMaximumUpdateBytes + 1, true},
        {9200000000000000000LL, true},
        {kMaximumUpdateBytes, false},
        {600000, false},
    };
    for (const auto& c : cases) {
        UpdateReceiver receiver;
        Applied applied;
        const ArrivalStep step = receiver.receive(header(c.announced) + bodyOf(1000));
        applied.apply(step);
        EXPECT_EQ(step.tooLarge, c.refused) << c.announced;
        EXPECT_EQ(receiver.tooLarge(), c.refused) << c.announced;
        EXPECT_EQ(applied.creates, c.refused ? 0 : 1) << c.announced;
        EXPECT_EQ(applied.file.empty(), c.refused) << c.announced;
        EXPECT_FALSE(receiver.complete()) << c.announced;
    }
}

// The constructor sets a bound of 1000. An announced 1000 followed by 999 + 502 bytes, or no
// length and 1001 bytes in one arrival, passes the bound. The receiver then reports tooLarge and
// not complete, at most 1000 bytes reach the file, and later arrivals write nothing.
TEST(UpdateReceiver, BytesThatPassTheBoundStopTheDownload) {
    const struct {
        const char* name;
        std::string first;
        std::string second;
    } cases[] = {
        {"more than announced", header(1000) + bodyOf(999), bodyOf(502)},
        {"no length, one large arrival", "HTTP/1.1 200 OK\r\n\r\n" + bodyOf(1001), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateReceiver receiver(1000);
        Applied applied;
        applied.apply(receiver.receive(c.first));
        // When a case has no second part, its first arrival is sent again.
        const ArrivalStep last = receiver.receive(c.second.empty() ? c.first : c.second);
        EXPECT_TRUE(receiver.tooLarge());
        EXPECT_FALSE(receiver.complete());
        EXPECT_LE(applied.file.size(), 1000u);
        // Once refused, no arrival asks for anything.
        EXPECT_TRUE(receiver.receive("more").write.empty());
        EXPECT_FALSE(last.complete);
    }
}

// Verification fails for a changed message, a short signature and another key. A key is read only
// from exactly 64 hex digits, a signature from raw bytes or from full hex with a trailing newline,
// and the signature URL is the file URL with .sig appended.
TEST(UpdateSignature, KeysAndSignaturesInTheirForms) {
    const TestKey key;
    const std::string message = "new build";
    const std::string signature = key.sign(message);
    EXPECT_TRUE(verifyEd25519(message, signature, key.publicKey));
    EXPECT_FALSE(verifyEd25519(message + "!", signature, key.publicKey));
    EXPECT_FALSE(verifyEd25519(message, signature.substr(1), key.publicKey));
    EXPECT_FALSE(verifyEd25519(message, signature, TestKey().publicKey));

    EXPECT_EQ(readPublicKeyHex(hexEncode(key.publicKey)), key.publicKey);
    EXPECT_FALSE(readPublicKeyHex(hexEncode(key.publicKey).substr(2)).has_value());
    EXPECT_FALSE(readPublicKeyHex(std::string(64, 'g')).has_value());
    EXPECT_EQ(readSignature(signature), signature);
    EXPECT_EQ(readSignature(hexEncode(signature) + "\n"), signature);
    EXPECT_FALSE(readSignature(hexEncode(signature).substr(1)).has_value());
    EXPECT_EQ(updateSignatureUrl("http://h/ql/update/x"), "http://h/ql/update/x.sig");
}

} // namespace
} // namespace ql
