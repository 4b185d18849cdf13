/*
 * Tests the text form of a formula list: building entries of eight bar-separated fields ending in
 * "|#" from FoundRowTexts rows, and parsing such text back. It also tests splitting the text into
 * two fields at byte 510 of its GBK encoding and joining them back into UTF-8. A split through a
 * GBK character must rejoin whole. Rows that survive a split come back in reverse order.
 */
#include "plans/formula_list_text.h"

#include "base/gbk.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// Fills all eight fields, the count the parser takes; the last column can be set, including to
// empty.
FoundRowTexts row(const std::string& formula, const std::string& last = "0") {
    return {formula, "90", "01234", "3", "5", "2", "1", last};
}

TEST(FormulaListText, EntriesEndInBarAndHash) {
    const FoundRowTexts rows[] = {row("ABCDE"), row("A+B", "")};
    EXPECT_EQ(buildFormulaListText(rows), "ABCDE|90|01234|3|5|2|1|0|#A+B|90|01234|3|5|2|1||#");
    // An empty list builds an empty text, with no lone "#".
    EXPECT_EQ(buildFormulaListText({}), "");
}

TEST(FormulaListText, ParsedRowsComeInReverseAndMalformedPiecesAreSkipped) {
    struct Case {
        std::string_view text;
        std::vector<FoundRowTexts> expected;
    };
    // Pieces with seven or nine parts are skipped, and stray '#' marks add no rows.
    const Case cases[] = {
        {"", {}},
        {"#", {}},
        {"a|b|c|d|e|f|g|h|#", {{"a", "b", "c", "d", "e", "f", "g", "h"}}},
        {"a|b|c|d|e|f|g||#", {{"a", "b", "c", "d", "e", "f", "g", ""}}}, // empty last column
        {"a|b|c|d|e|f|g|h", {{"a", "b", "c", "d", "e", "f", "g", "h"}}}, // no final "#"
        {"1|b|c|d|e|f|g|h|#2|b|c|d|e|f|g|h|#",
         {{"2", "b", "c", "d", "e", "f", "g", "h"}, {"1", "b", "c", "d", "e", "f", "g", "h"}}},
        {"a|b|c|d|e|f|g|#1|b|c|d|e|f|g|h|i|#2|b|c|d|e|f|g|h|#", // seven parts, nine parts, eight
         {{"2", "b", "c", "d", "e", "f", "g", "h"}}},
        {"||||||||#", {{"", "", "", "", "", "", "", ""}}},
        {"##a|b|c|d|e|f|g|h|##", {{"a", "b", "c", "d", "e", "f", "g", "h"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseFormulaListText(c.text), c.expected) << c.text;
}

TEST(FormulaListText, SplitAtByte510) {
    struct Case {
        std::size_t length;
        std::size_t remark;
        std::size_t extra;
    };
    // Each field holds at most 510 bytes, so 1500 bytes keep only 1020 and the rest is cut.
    const Case cases[] = {{0, 0, 0},     {509, 509, 0},    {510, 510, 0},
                          {511, 510, 1}, {1020, 510, 510}, {1500, 510, 510}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        const FormulaListFields fields = splitFormulaListText(text);
        EXPECT_EQ(fields.remark.size(), c.remark) << c.length;
        EXPECT_EQ(fields.extra.size(), c.extra) << c.length;
    }
}

TEST(FormulaListText, CharacterCutAtByte510IsWholeAfterJoining) {
    // 509 ASCII bytes, then "龙" (two GBK bytes): the cut falls between its bytes.
    const std::string text = std::string(509, 'A') + "龙|#";
    const FormulaListFields fields = splitFormulaListText(text);
    ASSERT_EQ(fields.remark.size(), 510u);
    // The fields hold GBK bytes: together they are the GBK encoding of the whole text.
    EXPECT_EQ(fields.remark + fields.extra, utf8ToGbk(text));
    EXPECT_EQ(gbkToUtf8(fields.remark), std::string(509, 'A')); // half a character alone is dropped
    EXPECT_EQ(fields.extra.size(), 3u); // second byte of the character, "|", "#"
    // Joining turns the bytes back into the original UTF-8, with the split character whole again.
    EXPECT_EQ(joinFormulaListFields(fields.remark, fields.extra), text);
}

TEST(FormulaListText, RowsRoundTripThroughTheTwoFields) {
    std::vector<FoundRowTexts> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(row("龙A+B*" + std::to_string(i), i % 3 ? "1" : ""));
    // Fifty rows are far longer than 1020 bytes, so the first field is full.
    const FormulaListFields fields = splitFormulaListText(buildFormulaListText(rows));
    ASSERT_EQ(fields.remark.size(), 510u);
    const std::vector<FoundRowTexts> loaded =
        parseFormulaListText(joinFormulaListFields(fields.remark, fields.extra));
    ASSERT_FALSE(loaded.empty());
    // What fits in the two fields comes back in reverse order; the entry cut at byte 1020 is lost.
    const std::size_t whole = loaded.size();
    // Rows past the cut at byte 1020 are lost, so fewer come back than were built.
    EXPECT_LT(whole, rows.size());
    for (std::size_t i = 0; i < whole; ++i)
        EXPECT_EQ(loaded[i], rows[whole - 1 - i]) << i;
}

} // namespace
} // namespace ql
