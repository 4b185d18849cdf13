/*
 * Tests the data-page request. dataPageUrl builds the query from an endpoint, a lottery code and a
 * draw count. fetchDrawHistory passes that URL and a reply limit to an injected PageRead, decodes
 * the GBK reply and splits it into a latest record and older rows. Each test lambda records what
 * it was asked, so the URL and limit can be checked. A reader that returns nullopt stands for no
 * answer from the server.
 */
#include "draw/data_page_request.h"

#include "base/gbk.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(DataPageUrl, CodeAndCount) {
    const struct {
        const char* code;
        int count;
        const char* expected;
    } cases[] = {
        {"cqssc", 0, "http://h/ql/1.asp?c=cqssc&j=100"},
        {"txffc", 100, "http://h/ql/1.asp?c=txffc&j=100"},
        {"hn60", 1, "http://h/ql/1.asp?c=hn60&j=1"},
    };
    // In these cases both 0 and 100 are sent as j=100, and 1 is sent unchanged as j=1.
    for (const auto& c : cases)
        EXPECT_EQ(dataPageUrl("http://h/ql/1.asp", c.code, c.count), c.expected);
}

TEST(FetchDrawHistory, ReadsTheGbkReplyIntoRecords) {
    std::vector<std::string> asked;
    std::vector<std::size_t> limits;
    const PageRead read = [&](const std::string& url, std::size_t limit) -> std::optional<std::string> {
        asked.push_back(url);
        limits.push_back(limit);
        // The expected results show how this reply is read. Text before the first "$" is ignored.
        // Records are split on "#" and fields on "|". The first record becomes latest and the
        // others become rows. "x" is counted as a record but skipped. "20230914002" comes back
        // with a dash inserted, and "66--7" comes back as "66-7".
        return utf8ToGbk(
            "开奖$20230914-003|12333|2023-09-14 01:10:00#20230914002|66--7|t#x#20230914-001|92828|t#$");
    };
    const DrawFetch fetch = fetchDrawHistory(read, "http://h/ql/1.asp", "qqffc", 0);
    EXPECT_EQ(asked, std::vector<std::string>{"http://h/ql/1.asp?c=qqffc&j=100"});
    // Count 0 was asked as 100, so the limit is the one for 100 draws.
    EXPECT_EQ(limits, std::vector<std::size_t>{dataPageReplyLimit(100)});
    ASSERT_TRUE(fetch.answered);
    ASSERT_TRUE(fetch.history.latest.has_value());
    EXPECT_EQ(fetch.history.latest->issue, "20230914-003");
    EXPECT_EQ(fetch.history.recordCount, 4);
    EXPECT_EQ(fetch.history.skippedRecords, 1); // "x" has fewer than two fields
    ASSERT_EQ(fetch.history.rows.size(), 2u);
    EXPECT_EQ(fetch.history.rows[0].issue, "20230914-002");
    EXPECT_EQ(fetch.history.rows[0].result, "66-7");
    EXPECT_EQ(fetch.history.rows[1].issue, "20230914-001");
}

TEST(FetchDrawHistory, ReplyLimitGrowsWithTheDrawsAskedFor) {
    // The three cases fit 65536 plus 256 for each draw plus one more. One draw gives 65536 + 2·256
    // = 66048, and 100 draws give 65536 + 101·256 = 91392. Zero is limited as 100.
    EXPECT_EQ(dataPageReplyLimit(1), 65536u + 2 * 256);
    EXPECT_EQ(dataPageReplyLimit(0), dataPageReplyLimit(100));
    EXPECT_EQ(dataPageReplyLimit(100), 65536u + 101 * 256);
}

TEST(FetchDrawHistory, NoAnswer) {
    const DrawFetch fetch =
        fetchDrawHistory([](const std::string&, std::size_t) { return std::nullopt; }, "e", "cqssc", 1);
    // With no reply the history stays empty and answered is false.
    EXPECT_FALSE(fetch.answered);
    EXPECT_FALSE(fetch.history.latest.has_value());
    EXPECT_EQ(fetch.history.recordCount, 0);
}

} // namespace
} // namespace ql
