/*
 * Tests escapeText and its inverses. ASCII letters, digits and "./-_" stay as written. Other
 * characters up to U+00FF become %XX, higher ones become %uXXXX, and characters outside GBK become
 * an escaped '?'. unescapeText copies malformed escapes as they stand, while unescapeTextStrict
 * refuses anything escapeText would never write.
 */
#include "net/escape_text.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

struct EscapeCase {
    std::string text;
    std::string escaped;
};

TEST(EscapeText, WritesUnitsAsTheQueryPageExpects) {
    const EscapeCase cases[] = {
        {"select 推荐平台", "select%20%u63A8%u8350%u5E73%u53F0"},
        {"a=1,b", "a%3D1%2Cb"},
        {"./-_AZaz09", "./-_AZaz09"},
        {"[&]%", "%5B%26%5D%25"},
        {"ф ж", "%u0444%20%u0436"},
        {"×·", "%D7%B7"},
        {"", ""},
    };
    // Each case is checked in both directions, so escaping these texts can be undone exactly.
    for (const auto& c : cases) {
        EXPECT_EQ(escapeText(c.text), c.escaped) << c.text;
        EXPECT_EQ(unescapeText(c.escaped), c.text) << c.escaped;
    }
}

TEST(EscapeText, CharactersOutsideGbkTravelAsQuestionMarks) {
    EXPECT_EQ(escapeText("a😀b"), "a%3Fb");
    EXPECT_EQ(escapeText("한"), "%3F");
}

TEST(UnescapeText, DecodesEscapesAndCopiesTheRest) {
    // "%u12%41" keeps the short "%u12" as it stands but still decodes %41. A lone surrogate %uD800
    // becomes '?'.
    const EscapeCase cases[] = {
        {"%u0444", "ф"},        {"%41", "A"},         {"%u4e2d%u6587", "中文"}, {"100%", "100%"},
        {"%zz%u12", "%zz%u12"}, {"%u12%41", "%u12A"}, {"%uD800", "?"},          {"汉字 kept", "汉字 kept"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unescapeText(c.text), c.escaped) << c.text;
}

TEST(UnescapeTextStrict, RefusesWhatEscapeTextNeverWrites) {
    // These are refused: malformed escapes, a lone surrogate, escaped zeros, and %uAC00, a
    // character that escapeText sends as %3F.
    for (const char* bad : {"100%", "%zz", "%u12", "%uD800", "%u0000", "%00", "%uAC00"})
        EXPECT_FALSE(unescapeTextStrict(bad).has_value()) << bad;
    EXPECT_EQ(unescapeTextStrict("select%20%u63A8").value_or("none"), "select 推");
}

} // namespace
} // namespace ql
