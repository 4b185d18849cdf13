/*
 * Tests the query text layout both ways. A request is four parts joined by [&], with the SQL
 * escaped. A reply body is escaped fields whose leading negative number is a status code instead
 * of rows. queryField reads rows by 1-based row and column and answers with marker strings when
 * out of range.
 */
#include "net/query_layout.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// Non-ASCII characters become %u codes, a space becomes %20 and = becomes %3D. An empty mode is
// written as 2.
TEST(QueryRequest, ComposesAndParsesTheFourParts) {
    const QueryRequest request{"qlstore.mdb", "select 推荐平台 from BZ where id=1", "ab12", ""};
    const std::string text = composeQueryRequest(request);
    EXPECT_EQ(text,
              "qlstore.mdb[&]select%20%u63A8%u8350%u5E73%u53F0%20from%20BZ%20where%20id%3D1[&]ab12[&]2");
    const std::optional<QueryRequest> parsed = parseQueryRequest(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->database, "qlstore.mdb");
    EXPECT_EQ(parsed->sql, request.sql);
    EXPECT_EQ(parsed->token, "ab12");
    EXPECT_EQ(parsed->mode, "2");
}

// Escaping turns the separator's characters inside the SQL into % codes, so the text still splits
// into four parts.
TEST(QueryRequest, SqlHoldingTheSeparatorStaysOnePart) {
    const QueryRequest request{"db", "select '[&]'", "t", "2"};
    const std::optional<QueryRequest> parsed = parseQueryRequest(composeQueryRequest(request));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sql, "select '[&]'");
}

// Three or five parts and an undecodable escape are refused. A trailing empty mode parses and
// stays empty.
TEST(QueryRequest, RefusesOtherLayouts) {
    for (const char* bad : {"", "a[&]b[&]c", "a[&]b[&]c[&]d[&]e", "db[&]%zz[&]t[&]2"})
        EXPECT_FALSE(parseQueryRequest(bad)) << bad;
    const std::optional<QueryRequest> emptyMode = parseQueryRequest("db[&]x[&]t[&]");
    ASSERT_TRUE(emptyMode);
    EXPECT_EQ(emptyMode->mode, "");
}

// Every field is escaped, so the body holds only hex digits, % codes and characters from the
// fields. The code is the row count. A missing column gives -2, a missing row -1 and a zero index
// -3.
TEST(QueryReply, RowsAndFieldsRoundTrip) {
    const std::vector<std::vector<std::string>> rows{{"2.9.5", "http://h/u", "欢迎"}, {"x y", "1"}};
    const std::string body = composeQueryReply(rows);
    EXPECT_EQ(body.find_first_not_of("0123456789abcdefABCDEF%u./-_xyhtpXY"), std::string::npos) << body;
    const QueryReply reply = parseQueryReply(body);
    ASSERT_EQ(reply.code, 2);
    EXPECT_EQ(queryField(reply.rows, 1, 1), "2.9.5");
    EXPECT_EQ(queryField(reply.rows, 1, 3), "欢迎");
    EXPECT_EQ(queryField(reply.rows, 2, 1), "x y");
    EXPECT_EQ(queryField(reply.rows, 1, 4), "-2");
    EXPECT_EQ(queryField(reply.rows, 3, 1), "-1");
    EXPECT_EQ(queryField(reply.rows, 0, 1), "-3");
    EXPECT_EQ(queryField(reply.rows, 1, 0), "-3");
}

TEST(QueryReply, NegativeNumbersAreCodesAndRowsNeverReadAsOne) {
    const QueryReply refused = parseQueryReply("-5");
    EXPECT_EQ(refused.code, -5);
    EXPECT_TRUE(refused.rows.empty());
    const QueryReply empty = parseQueryReply("");
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(queryField(empty.rows, 1, 1), "-1");
    // A first field "-1" is sent as %2D1 so that it does not read as the code -1.
    const std::string body = composeQueryReply({{"-1", "a"}});
    EXPECT_EQ(body.substr(0, 4), "%2D1");
    const QueryReply reply = parseQueryReply(body);
    ASSERT_EQ(reply.code, 1);
    EXPECT_EQ(queryField(reply.rows, 1, 1), "-1");
}

// %u0436 splits fields and %u0444 splits rows, while %41 decodes to A, so the rows are {a, b} and
// {A}.
TEST(QueryReply, SpecialCharactersDecode) {
    const QueryReply reply = parseQueryReply("a%u0436b%u0444%41");
    ASSERT_EQ(reply.code, 2);
    EXPECT_EQ(queryField(reply.rows, 1, 2), "b");
    EXPECT_EQ(queryField(reply.rows, 2, 1), "A");
}

} // namespace
} // namespace ql
