/*
 * Checks the ASCII digit and letter helpers and percent decoding against tables of inputs and
 * expected results. The digit helpers accept only the bytes '0' to '9', so the first byte of a
 * UTF-8 full-width digit and the full-width digit itself both fail. Percent decoding is run with
 * two option sets, one for paths and one for form text; an empty optional means the text is
 * refused.
 */
#include "base/ascii_digit.h"
#include "base/percent_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ql {
namespace {

TEST(AsciiDigit, TakesOnlyZeroToNine) {
    EXPECT_TRUE(isDigit('0'));
    EXPECT_TRUE(isDigit('9'));
    EXPECT_FALSE(isDigit('/'));
    EXPECT_FALSE(isDigit(':'));
    EXPECT_FALSE(isDigit('\xEF')); // the first byte of a full-width digit
    EXPECT_EQ(digitValueOrZero('7'), 7);
    EXPECT_EQ(digitValueOrZero('A'), 0);
    EXPECT_TRUE(isAsciiLetterOrDigit(U'z'));
    EXPECT_TRUE(isAsciiLetterOrDigit(U'Q'));
    EXPECT_FALSE(isAsciiLetterOrDigit(U'_'));
    EXPECT_FALSE(isAsciiLetterOrDigit(U'０'));
}

TEST(AsciiDigit, DigitTextIsNotEmptyAndDigitsOnly) {
    const struct {
        const char* text;
        bool digits;
    } cases[] = {{"0", true},   {"0123456789", true}, {"", false},    {"-1", false},
                 {"+1", false}, {"1 ", false},        {"1.5", false}, {"１", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isDigitText(c.text), c.digits) << c.text;
}

TEST(PercentText, DecodesEachForm) {
    // The path form refuses %00 and every malformed escape, while the form form turns '+' into a
    // blank and copies a bad escape through as text, so "%g1%41" gives "%g1A".
    const PercentForm path{.refuseEncodedNul = true};
    const PercentForm form{.plusIsBlank = true, .keepBadEscapes = true};
    const struct {
        const char* text;
        PercentForm form;
        std::optional<std::string> decoded;
    } cases[] = {
        {"/a%20b%2Fc", path, "/a b/c"},
        {"/a%2f%C3%a9", path, "/a/\xC3\xA9"},
        {"/a+b", path, "/a+b"},
        {"/a%2", path, std::nullopt},
        {"/a%", path, std::nullopt},
        {"/a%zz", path, std::nullopt},
        {"/a%00b", path, std::nullopt},
        {"a%00b", PercentForm{}, std::string("a\0b", 3)},
        {"a+b%2B", form, "a b+"},
        {"100%", form, "100%"},
        {"%g1%41", form, "%g1A"},
        {"%4", form, "%4"},
        {"", form, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentDecode(c.text, c.form), c.decoded) << c.text;
}

} // namespace
} // namespace ql
