/*
 * Tests of makeGridRow, which derives a history row's columns from a five-digit result and
 * normalises the issue text. Also tests parseHistory, which splits a reply into a latest record,
 * older rows and record counts.
 */
#include "draw/draw_history.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// Only the last three digits count: 12928 gives a sum of 9+2+8=19 and a span of 9-2=7. Odd or even
// follows the last digit, so a sum of 19 can still read even. Three equal, two equal and all
// different digits give the three kinds and their background colours.
TEST(MakeGridRow, DerivesColumnsFromTheLastThreeDigits) {
    const struct {
        const char* result;
        const char* oddEven;
        const char* kind;
        unsigned background;
        const char* sum;
        const char* span;
    } cases[] = {
        {"12333", "单", "豹子", kColourRed, "9", "0"},
        {"12667", "单", "组三", kColourYellow, "19", "1"},
        {"12928", "双", "组六", kColourWhite, "19", "7"},
        {"00767", "单", "组三", kColourYellow, "20", "1"},
    };
    for (const auto& c : cases) {
        const GridRow row = makeGridRow("20230914-001", c.result);
        EXPECT_EQ(row.oddEven, c.oddEven) << c.result;
        EXPECT_EQ(row.tripleKind, c.kind) << c.result;
        EXPECT_EQ(row.tripleBackground, c.background) << c.result;
        EXPECT_EQ(row.sum, c.sum) << c.result;
        EXPECT_EQ(row.span, c.span) << c.result;
    }
}

// An eleven-character issue gets a dash after its eight-digit date; one that already has the dash
// is kept as it is.
TEST(MakeGridRow, InsertsTheDashAfterTheDate) {
    EXPECT_EQ(makeGridRow("20230914001", "12345").issue, "20230914-001");
    EXPECT_EQ(makeGridRow("20230914-001", "12345").issue, "20230914-001");
}

// Only the text between the first two '$' is read; records split on '#' and fields on '|'. The
// empty record after a trailing '#' is not kept as a row.
TEST(ParseHistory, ReadsRecordZeroAsLatestAndTheRestNewestFirst) {
    const std::string reply =
        "x$20230914-003|11111|2023-09-14 01:10:00#20230914-002|22222|t#20230914001|33333|t$y";
    const History history = parseHistory(reply);
    ASSERT_TRUE(history.latest.has_value());
    EXPECT_EQ(history.latest->issue, "20230914-003");
    ASSERT_EQ(history.rows.size(), 2u);
    EXPECT_EQ(history.rows[0].issue, "20230914-002");
    EXPECT_EQ(history.rows[1].issue, "20230914-001");
    EXPECT_EQ(history.recordCount, 3);

    const History trailing =
        parseHistory("$20230914-003|11111|t#20230914-002|22222|t#20230914-001|33333|t#$");
    ASSERT_EQ(trailing.rows.size(), 2u);
    EXPECT_EQ(trailing.rows[1].result, "33333");
}

// Text with fewer than two '$' gives no records. In the last call the empty record between '##' is
// the one skipped, and record zero a|b does not become the latest.
TEST(ParseHistory, EdgeCasesOfThePayload) {
    EXPECT_EQ(parseHistory("").recordCount, 0);
    EXPECT_EQ(parseHistory("$$").recordCount, 0);
    EXPECT_EQ(parseHistory("only $ one").recordCount, 0);
    // "--" in the result shows as "-"; a record with fewer than two fields is skipped.
    const History h = parseHistory("$a|b#20230914-002|1--2|t##20230914-001|5|t$");
    EXPECT_FALSE(h.latest.has_value());
    ASSERT_EQ(h.rows.size(), 2u);
    EXPECT_EQ(h.rows[0].result, "1-2");
    EXPECT_EQ(h.skippedRecords, 1);
}

} // namespace
} // namespace ql
