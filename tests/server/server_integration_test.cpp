// The server binary on a free loopback port, spoken to as the program speaks to it.

#include "support/server_process.h"

#include "base/text_split.h"
#include "base/time_text.h"
#include "net/query_layout.h"
#include "net/scramble.h"
#include "net/update_signature.h"
#include "ql_build_settings.h"
#include "server/draw_schedule.h"
#include "server/remote_table.h"
#include "server/update_signing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace ql::test {
namespace {

constexpr int kOffset = 357;

// All tests share one server, started once with a fixed seed, and share its data folder, so state
// changed by one test, such as a field altered through set, is seen by the tests that run after
// it.
class ServerTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_data = temporaryFolder("data");
        // Allocated on the heap so it outlives each test, and deleted in TearDownTestSuite after
        // the last one.
        s_server = new ServerProcess({"--listen", "127.0.0.1:0", "--data", s_data, "--seed", "99"});
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    // Each test stops at once if the server did not start, rather than running requests against
    // it.
    void SetUp() override { ASSERT_TRUE(s_server->started()); }

    static std::string url(const std::string& path) { return s_server->url() + path; }

    // The program's query: token, request text, scrambled POST, reply.
    static QueryReply query(const std::string& sql, const std::string& tokenOverride = {},
                            const std::string& database = std::string(build::kQueryDatabase)) {
        // A token is always fetched, even when tokenOverride replaces it, so every call spends one
        // request on the server; an empty override keeps the fresh token.
        std::string token = httpGet(url(std::string(build::kQueryPagePath) + "?a=5")).body;
        if (!tokenOverride.empty())
            token = tokenOverride;
        static std::mt19937 random(11);
        const std::string inner = composeQueryRequest({database, sql, token, ""});
        const HttpAnswer answer = httpPost(url(std::string(build::kQueryPagePath)),
                                           "a=B&m=" + scrambleParameter(inner, kOffset, random));
        return parseQueryReply(answer.body);
    }

    static std::string s_data;
    static ServerProcess* s_server;
};

std::string ServerTest::s_data;
ServerProcess* ServerTest::s_server = nullptr;

TEST_F(ServerTest, DataPageFollowsEachSchedule) {
    for (const LotteryKind& lottery : lotteryKinds()) {
        for (const int count : {1, 2, 100}) {
            const HttpAnswer answer =
                httpGet(url(std::string(build::kDataPagePath) + "?c=" + std::string(lottery.code) +
                            "&j=" + std::to_string(count)));
            ASSERT_EQ(answer.status, 200);
            // Records lie between two dollar signs and are separated by '#'.
            const std::vector<std::string> records = splitText(textBetween(answer.body, "$", "$"), "#");
            // With j=1 there is one record; with j>1 there are j+1, the first repeating the
            // second. For example, j=2 gives three records with records[0] equal to records[1].
            ASSERT_EQ(records.size(), count == 1 ? 1u : 1u + count) << lottery.code;
            if (count > 1) {
                EXPECT_EQ(records[0], records[1]);
            }
            std::string later;
            // Skips the repeated head when count > 1. Each record has three '|'-separated fields:
            // issue text, a five-character field, and a time.
            for (std::size_t i = count == 1 ? 0 : 1; i < records.size(); ++i) {
                const std::vector<std::string> fields = splitText(records[i], "|");
                ASSERT_EQ(fields.size(), 3u) << records[i];
                ASSERT_EQ(fields[1].size(), 5u);
                const long long seconds = toEpochSeconds(readTimeText(fields[2]));
                // The time must be exactly a draw time: latestDrawAtOrBefore maps it to a draw
                // whose seconds equal it, and that draw's issue text must equal field 0.
                const DrawId id = latestDrawAtOrBefore(lottery, seconds);
                EXPECT_EQ(drawSeconds(lottery, id), seconds) << fields[2] << " is no draw time";
                EXPECT_EQ(issueText(lottery, id), fields[0]);
                // Records run from newest to oldest. The draw before the previous record's draw
                // must be this record's draw, so no draw is skipped.
                if (!later.empty()) {
                    const DrawId after = latestDrawAtOrBefore(lottery, toEpochSeconds(readTimeText(later)));
                    EXPECT_EQ(issueText(lottery, previousDraw(lottery, after)), fields[0]);
                }
                later = fields[2];
            }
            // Published at least five seconds after the draw, and not long before now.
            const long long latest = toEpochSeconds(readTimeText(splitText(records[0], "|")[2]));
            const long long now = toEpochSeconds(localNow());
            // The +1 allows for the second that can pass between the server's answer and the call
            // to localNow.
            EXPECT_LE(latest + 5, now + 1);
            EXPECT_GT(latest, now - 8 * 3600);
        }
    }
}

TEST_F(ServerTest, StartUpQueryReadsVersionUpdateTextAndAdverts) {
    const QueryReply reply = query("select 版本号,更新URL,备用1,首页底部 from BZ where id=1");
    ASSERT_EQ(reply.code, 1);
    EXPECT_EQ(queryField(reply.rows, 1, 1), "2.9.5");
    // No public URL was given, so the update URL is built from the server's own address.
    EXPECT_EQ(queryField(reply.rows, 1, 2), s_server->url() + std::string(build::kUpdatePath));
    EXPECT_NE(queryField(reply.rows, 1, 3).find("欢迎"), std::string::npos);
    // Field 4 holds five adverts separated by '|', each written as link*picture*time. The link and
    // the picture must load, the picture must start with the PNG signature, and the time must
    // resolve to the year 2099.
    const std::vector<std::string> adverts = splitText(queryField(reply.rows, 1, 4), "|");
    ASSERT_EQ(adverts.size(), 5u);
    for (const std::string& advert : adverts) {
        const std::vector<std::string> parts = splitText(advert, "*");
        ASSERT_EQ(parts.size(), 3u) << advert;
        EXPECT_EQ(httpGet(parts[0]).status, 200) << parts[0];
        const HttpAnswer picture = httpGet(parts[1]);
        EXPECT_EQ(picture.status, 200);
        EXPECT_EQ(picture.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(compactTime(parts[2], localNow()).substr(0, 4), "2099");
    }
}

TEST_F(ServerTest, PlatformQueryGivesHomeSignUpAndNotice) {
    const QueryReply reply = query("select 推荐平台 from BZ where id=1");
    ASSERT_EQ(reply.code, 1);
    const std::vector<std::string> parts = splitText(queryField(reply.rows, 1, 1), "*");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(httpGet(parts[0]).status, 200);
    EXPECT_EQ(httpGet(parts[1]).status, 200);
    EXPECT_FALSE(parts[2].empty());
}

TEST_F(ServerTest, TokensAreSingleUseAndRequired) {
    const std::string sql = "select 版本号 from BZ where id=1";
    // A well-formed token that was never issued, and a dash, are both refused with kBadToken.
    EXPECT_EQ(query(sql, "0123456789abcdef0123456789abcdef").code, kBadToken);
    EXPECT_EQ(query(sql, "-").code, kBadToken);
    // A used token is stale.
    const std::string token = httpGet(url(std::string(build::kQueryPagePath) + "?a=5")).body;
    EXPECT_EQ(query(sql, token).code, 1);
    EXPECT_EQ(query(sql, token).code, kBadToken);
    // The database name is part of the request: another name gives kMalformedRequest, even though
    // a fresh token was taken.
    EXPECT_EQ(query(sql, {}, "other.mdb").code, kMalformedRequest);
}

TEST_F(ServerTest, RefusesEverythingButReadingBzAndKeepsTheTable) {
    // Anything other than reading BZ is refused with kRefusedSql, including a second statement
    // after a semicolon and reading sqlite_master. A syntax error gives kFailedSql instead.
    for (const char* sql :
         {"delete from BZ", "update BZ set 版本号='0' where id=1", "attach database 'x' as x",
          "pragma writable_schema=1", "select 版本号 from BZ; delete from BZ",
          "select name from sqlite_master", "drop table BZ"})
        EXPECT_EQ(query(sql).code, kRefusedSql) << sql;
    EXPECT_EQ(query("select nonsense(").code, kFailedSql);
    // One row that still holds its version shows that none of the refused statements ran.
    const QueryReply reply = query("select count(*), 版本号 from BZ");
    ASSERT_EQ(reply.code, 1);
    EXPECT_EQ(queryField(reply.rows, 1, 1), "1");
    EXPECT_EQ(queryField(reply.rows, 1, 2), "2.9.5");
}

TEST_F(ServerTest, BadInputGetsClearAnswersAndTheServerGoesOn) {
    const std::string page = url(std::string(build::kQueryPagePath));
    const struct {
        std::string body;
        long status;
    } cases[] = {
        {"a=B&m=abc", 400},                         // not digits
        {"a=B&m=1005621", 400},                     // not 3 + 3k digits
        {"a=B&m=10056", 400},                       // odd digits after the salt
        {"a=B&m=", 400},                            // nothing
        {"a=B&m=%FF%FE%80", 400},                   // bytes that are no text at all
        {"a=B", 400},                               // no parameter
        {"a=C&m=100562", 400},                      // unknown action
        {"a=B&m=100562", 400},                      // decodes, but not four parts
        {"a=B&m=" + std::string(100000, '1'), 413}, // too large
    };
    // Each bad body gets its own status, with the code kMalformedRequest as the body text; the
    // final query shows the server still answers after all of them.
    for (const auto& c : cases) {
        const HttpAnswer answer = httpPost(page, c.body);
        EXPECT_EQ(answer.status, c.status) << c.body.substr(0, 40);
        EXPECT_EQ(answer.body, std::to_string(kMalformedRequest)) << c.body.substr(0, 40);
    }
    EXPECT_EQ(httpGet(page + "?a=6").body, std::to_string(kMalformedRequest));
    const HttpAnswer unknown = httpGet(url("/no/such/page"));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body.rfind("error: ", 0), 0u);
    // A path climbing out of the ad folder with ".." gets 404, like any unknown page.
    EXPECT_EQ(httpGet(url("/ql/ad/../qlstore.sqlite")).status, 404);
    // Undecodable, non-numeric or missing data-page parameters give an empty record list, "$$",
    // rather than an error.
    EXPECT_EQ(httpGet(url(std::string(build::kDataPagePath) + "?c=%FF%FE&j=1")).body, "$$");
    EXPECT_EQ(httpGet(url(std::string(build::kDataPagePath) + "?c=cqssc&j=abc")).body, "$$");
    EXPECT_EQ(httpGet(url(std::string(build::kDataPagePath))).body, "$$");
    EXPECT_EQ(query("select 版本号 from BZ").code, 1);
}

TEST_F(ServerTest, TimeServiceAAnswersWithTheLocalTime) {
    const HttpAnswer answer = httpGet(url("/getSysTime.do"));
    ASSERT_EQ(answer.status, 200);
    // The time is read between the text 2":" and the next quote, and must be no earlier than
    // 20180701 and within five seconds of local time.
    const DateTime time = readTimeText(textBetween(answer.body, "2\":\"", "\""));
    EXPECT_GE(toEpochSeconds(time), toEpochSeconds(readTimeText("20180701")));
    EXPECT_LE(std::llabs(toEpochSeconds(time) - toEpochSeconds(localNow())), 5);
}

TEST_F(ServerTest, SetChangesAFieldWhileServing) {
    // set edits the running server's data folder and exits with 0; the next query sees the new
    // value without a restart. Setting id is refused with a nonzero exit.
    ASSERT_EQ(runServerCommand({"set", "备用1", "新的公告", "--data", s_data}), 0);
    EXPECT_EQ(queryField(query("select 备用1 from BZ where id=1").rows, 1, 1), "新的公告");
    EXPECT_NE(runServerCommand({"set", "id", "2", "--data", s_data}), 0);
}

TEST(ServerHttps, TimeServiceBOverTls) {
    const std::string dir = temporaryFolder("tls");
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                                "-keyout " +
                                dir + "/key.pem -out " + dir +
                                "/cert.pem -days 1 "
                                "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ServerProcess server({"--listen", "127.0.0.1:0", "--tls-listen", "127.0.0.1:0", "--tls-cert",
                          dir + "/cert.pem", "--tls-key", dir + "/key.pem", "--data", dir + "/data"},
                         2);
    ASSERT_TRUE(server.started());
    // url(1) is the TLS listener's address.
    ASSERT_EQ(server.url(1).rfind("https://127.0.0.1:", 0), 0u);
    const HttpAnswer answer = httpGet(
        server.url(1) + "/client.action?functionId=queryMaterialProducts&client=wh5", dir + "/cert.pem");
    ASSERT_EQ(answer.status, 200);
    const DateTime time = readTimeText(textBetween(answer.body, "Time\":\"", "\""));
    EXPECT_LE(std::llabs(toEpochSeconds(time) - toEpochSeconds(localNow())), 5);
    // Without the certificate as trust anchor the connection fails.
    EXPECT_EQ(httpGet(server.url(1) + "/client.action").status, 0);
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerUpdate, SignedFileVerifiesAndAFlippedByteFails) {
    const std::string dir = temporaryFolder("update");
    ASSERT_EQ(runServerCommand({"keygen", dir + "/keys"}), 0);
    // A second keygen into the same folder must fail rather than replace the existing pair.
    EXPECT_NE(runServerCommand({"keygen", dir + "/keys"}), 0); // never overwrites a key
    ServerProcess server({"--listen", "127.0.0.1:0", "--data", dir + "/data", "--signing-key",
                          dir + "/keys/" + std::string(kPrivateKeyFile)});
    ASSERT_TRUE(server.started());
    const HttpAnswer file = httpGet(server.url() + std::string(build::kUpdatePath));
    const HttpAnswer signature = httpGet(server.url() + std::string(build::kUpdatePath) + ".sig");
    ASSERT_EQ(file.status, 200);
    ASSERT_EQ(signature.status, 200);
    EXPECT_GE(file.body.size(), 512000u);

    std::ifstream hexFile(dir + "/keys/" + std::string(kPublicKeyHexFile));
    std::string hex;
    hexFile >> hex;
    // 64 hex characters are 32 bytes, the size of an Ed25519 public key.
    ASSERT_EQ(hex.size(), 64u);
    const std::string key = readPublicKeyHex(hex).value_or(std::string());
    EXPECT_TRUE(verifyEd25519(file.body, signature.body, key));
    std::string flipped = file.body;
    // Flipping the lowest bit of the middle byte must make verification fail.
    flipped[flipped.size() / 2] ^= 0x01;
    EXPECT_FALSE(verifyEd25519(flipped, signature.body, key));

    // The program's hand-written request gets the whole file with its Content-Length.
    const std::string raw =
        rawRequest(server.port(), "GET " + std::string(build::kUpdatePath) +
                                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n"
                                      "Accept-Language: zh-cn\r\nAccept-Encoding: gzip, deflate\r\n"
                                      "Connection: Keep-Alive\r\n\r\n");
    // headerEnd + 4 skips the blank line, so the rest must be exactly the file, with a
    // Content-Length equal to its size.
    const std::size_t headerEnd = raw.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos);
    EXPECT_NE(raw.substr(0, headerEnd).find("Content-Length: " + std::to_string(file.body.size())),
              std::string::npos);
    EXPECT_EQ(raw.substr(headerEnd + 4), file.body);
}

TEST(ServerResults, ServesAResultsFileAndRefusesABadOne) {
    const std::string dir = temporaryFolder("results");
    {
        std::ofstream file(dir + "/results.txt");
        // A results file for hn300, newest line first, each line as issue|numbers|time.
        file << "[hn300]\n20240105-0002|12345|2024-01-05 00:10:00\n20240105-0001|54321|2024-01-05 00:05:00\n";
    }
    ServerProcess server(
        {"--listen", "127.0.0.1:0", "--data", dir + "/data", "--results", dir + "/results.txt"});
    ASSERT_TRUE(server.started());
    // Asking for 5 with only two lines gives three records: the newest one repeated, then both
    // lines. A kind missing from the file gives "$$".
    EXPECT_EQ(httpGet(server.url() + std::string(build::kDataPagePath) + "?c=hn300&j=5").body,
              "$20240105-0002|12345|2024-01-05 00:10:00#20240105-0002|12345|2024-01-05 00:10:00"
              "#20240105-0001|54321|2024-01-05 00:05:00$");
    EXPECT_EQ(httpGet(server.url() + std::string(build::kDataPagePath) + "?c=cqssc&j=5").body, "$$");
    {
        std::ofstream file(dir + "/bad.txt");
        file << "[hn300]\nnonsense\n";
    }
    // An unreadable line in the results file stops start-up with 1; an unknown option, or --offset
    // 99, exits with 2.
    EXPECT_EQ(
        runServerCommand({"--listen", "127.0.0.1:0", "--data", dir + "/data", "--results", dir + "/bad.txt"}),
        1);
    EXPECT_EQ(runServerCommand({"--listen", "127.0.0.1:0", "--bogus", "1"}), 2);
    EXPECT_EQ(runServerCommand({"--offset", "99"}), 2);
}

TEST(ServerStart, APortInUseIsAnError) {
    const std::string dir = temporaryFolder("busy");
    ServerProcess first({"--listen", "127.0.0.1:0", "--data", dir});
    ASSERT_TRUE(first.started());
    // A second server on the port the first already holds must exit with 1.
    EXPECT_EQ(runServerCommand({"--listen", "127.0.0.1:" + std::to_string(first.port()), "--data", dir}), 1);
}

} // namespace
} // namespace ql::test
