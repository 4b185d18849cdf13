// The query page over a table and tokens: kept answers, their invalidation, and the token rules.

#include "server/demo_content.h"
#include "server/query_page.h"

#include "net/query_layout.h"
#include "net/scramble.h"
#include "ql_build_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace ql {
namespace {

// The same offset goes to the page and to every scrambleParameter call in scrambled(), so the
// requests built here are scrambled the way the page reads them.
constexpr int kOffset = 357;
const std::string kBase = "http://127.0.0.1:8360";
const std::string kSql = "select 版本号,更新URL from BZ where id=1";

class QueryPageTest : public testing::Test {
  protected:
    void SetUp() override {
        // One folder per process id keeps test binaries that run at once from sharing a table
        // file; TearDown removes the whole folder.
        m_dir = std::filesystem::temp_directory_path() / ("ql_query_page_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "t.sqlite").string();
        // ensureRemoteTable reports success with an empty string; the ASSERT ends SetUp early, so
        // no test runs on a missing table.
        ASSERT_EQ(ensureRemoteTable(m_path, demoRemoteValues()), "");
        m_table = std::make_unique<RemoteTable>(m_path);
        m_page = std::make_unique<QueryPage>(*m_table, m_tokens, kOffset);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string scrambled(const std::string& token, const std::string& sql = kSql,
                          const std::string& database = std::string(build::kQueryDatabase)) {
        // Packs database, SQL and token into a query request, with the last field empty, and
        // scrambles it with the fixture's seeded generator, giving the m value a client posts;
        // each call yields new bytes, even for the same token.
        return scrambleParameter(composeQueryRequest({database, sql, token, ""}), kOffset, m_random);
    }
    // Each call asks the page for a new token, so a test can spend one per request.
    std::string token() { return m_page->get("5").reply.body; }

    std::filesystem::path m_dir;
    std::string m_path;
    TokenStore m_tokens{std::string(32, 'q')};
    std::unique_ptr<RemoteTable> m_table;
    std::unique_ptr<QueryPage> m_page;
    std::mt19937 m_random{3};
};

TEST_F(QueryPageTest, AnswersAreKeptUntilTheTableChanges) {
    // Nothing kept yet: the answer needs SQL, and the token stays good for it.
    const std::string first = token();
    EXPECT_FALSE(m_page->postKept("B", scrambled(first), kBase).has_value());
    const QueryPageOutcome ran = m_page->post("B", scrambled(first), kBase);
    // Code 1 is the successful answer; on failure the page's reason is printed.
    ASSERT_EQ(ran.code, 1) << ran.reason;
    // The 更新URL field is built from the listener address passed to post, here kBase, followed by
    // the update path.
    EXPECT_EQ(queryField(parseQueryReply(ran.reply.body).rows, 1, 2),
              kBase + std::string(build::kUpdatePath));

    // Kept now: answered without SQL, and the token is used up by it.
    const std::string second = token();
    const std::optional<QueryPageOutcome> kept = m_page->postKept("B", scrambled(second), kBase);
    ASSERT_TRUE(kept.has_value());
    // The kept answer is byte for byte the body that the SQL run produced.
    EXPECT_EQ(kept->reply.body, ran.reply.body);
    // A fresh scramble of the same token is refused, because answering from what was kept spent
    // the token.
    EXPECT_EQ(m_page->postKept("B", scrambled(second), kBase)->code, kBadToken);
    // Kept per address: another listener's answer is its own.
    EXPECT_FALSE(m_page->postKept("B", scrambled(token()), "http://other:1").has_value());

    // A write through setRemoteField drops the kept answer: postKept finds nothing, and a post
    // reads the new 版本号.
    ASSERT_EQ(setRemoteField(m_path, "版本号", "3.0.0", demoRemoteValues()), "");
    EXPECT_FALSE(m_page->postKept("B", scrambled(token()), kBase).has_value());
    const QueryPageOutcome fresh = m_page->post("B", scrambled(token()), kBase);
    EXPECT_EQ(queryField(parseQueryReply(fresh.reply.body).rows, 1, 1), "3.0.0");
}

TEST_F(QueryPageTest, RefusalsNeedNoSqlAndFollowTheTokenFirst) {
    // Each input is refused by postKept itself, so no SQL is needed: an a of C, an m that is not a
    // scrambled request, and a bad token. The last two cases pair the wrong database with a good
    // token and then with a bad one; the bad one gives kBadToken, so the token is judged before
    // the database.
    const struct {
        std::string a;
        std::string m;
        int code;
    } cases[] = {
        {"C", scrambled(token()), kMalformedRequest},
        {"B", "12", kMalformedRequest},
        {"B", scrambled("nonsense"), kBadToken},
        {"B", scrambled(token(), kSql, "other.mdb"), kMalformedRequest},
        {"B", scrambled("nonsense", kSql, "other.mdb"), kBadToken},
    };
    for (const auto& c : cases) {
        const std::optional<QueryPageOutcome> outcome = m_page->postKept(c.a, c.m, kBase);
        ASSERT_TRUE(outcome.has_value()) << c.a << " " << c.m.substr(0, 20);
        EXPECT_EQ(outcome->code, c.code);
        // A refusal's body is its code written as decimal text.
        EXPECT_EQ(outcome->reply.body, std::to_string(c.code));
    }
    // Asking with 6 instead of 5 gets kMalformedRequest rather than a token.
    EXPECT_EQ(m_page->get("6").code, kMalformedRequest);
}

} // namespace
} // namespace ql
