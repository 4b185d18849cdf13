/*
 * Tests the text splitting and searching helpers on byte strings. splitText gives nothing for
 * empty input and drops one trailing empty piece, while splitFields keeps every field. Separators
 * and markers can be several bytes long, UTF-8 characters included.
 */
#include "base/text_split.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

using Pieces = std::vector<std::string>;

// The three rules: empty text gives no pieces, empty pieces between separators stay, and one empty
// piece at the end is dropped, so "#" gives a single empty piece.
TEST(SplitText, FollowsTheThreeRules) {
    EXPECT_EQ(splitText("", "#"), Pieces{});
    EXPECT_EQ(splitText("a#b", "#"), (Pieces{"a", "b"}));
    EXPECT_EQ(splitText("a##b", "#"), (Pieces{"a", "", "b"}));
    EXPECT_EQ(splitText("a#b#", "#"), (Pieces{"a", "b"}));
    EXPECT_EQ(splitText("#", "#"), (Pieces{""}));
    EXPECT_EQ(splitText("#a", "#"), (Pieces{"", "a"}));
    EXPECT_EQ(splitText("a[&]b[&]", "[&]"), (Pieces{"a", "b"}));
    EXPECT_EQ(splitText("甲ф乙", "ф"), (Pieces{"甲", "乙"}));
}

TEST(SplitFields, KeepsEveryFieldEmptyOnesIncluded) {
    EXPECT_EQ(splitFields("", "ф"), Pieces{""});
    EXPECT_EQ(splitFields("a", "ф"), Pieces{"a"});
    EXPECT_EQ(splitFields("aфbфф", "ф"), (Pieces{"a", "b", "", ""}));
    EXPECT_EQ(splitFields("фa", "ф"), (Pieces{"", "a"}));
    EXPECT_EQ(splitFields("a,b", ""), Pieces{"a,b"});
}

TEST(TextBetween, TakesTheTextBetweenTheFirstStartAndTheNextEnd) {
    EXPECT_EQ(textBetween("x$a#b$y$", "$", "$"), "a#b");
    EXPECT_EQ(textBetween("$$", "$", "$"), "");
    EXPECT_EQ(textBetween("no markers", "$", "$"), "");
    EXPECT_EQ(textBetween("$only one", "$", "$"), "");
    EXPECT_EQ(textBetween("{\"t\":\"123\"}", "\"t\":\"", "\""), "123");
}

// After a replacement the search goes on past the inserted text, so "---" becomes "--" and not
// "-"; an empty pattern changes nothing.
TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
    EXPECT_EQ(replaceAll("1--2---3", "--", "-"), "1-2--3");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

TEST(NoCase, ComparesAsciiLettersWithoutCase) {
    EXPECT_TRUE(startsWithNoCase("HTTP://x", "http://"));
    EXPECT_FALSE(startsWithNoCase("http:", "http://"));
    EXPECT_EQ(findNoCase("a\r\ncontent-length: 5", "Content-Length: "), 3u);
    EXPECT_EQ(findNoCase("abc", "d"), std::string_view::npos);
    EXPECT_EQ(findNoCase("青鸾ABC", "abc"), 6u); // bytes beyond ASCII compare as they are
}

} // namespace
} // namespace ql
