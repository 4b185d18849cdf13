/*
 * Tests the digit scrambling of a query parameter. The text is escaped, and each character code is
 * raised by offset plus salt and written as three digits. The digits are then reversed and the
 * three-digit salt is put in front. unscrambleParameter undoes this and refuses digits the
 * scrambler could not have written.
 */
#include "net/escape_text.h"
#include "net/scramble.h"
#include "ql_build_settings.h"

#include <gtest/gtest.h>

#include <random>

namespace ql {
namespace {

TEST(ScrambleParameter, ShiftsReversesAndPrefixesTheSalt) {
    // "A" is 65; 65 + 100 + 100 = 265, reversed 562.
    EXPECT_EQ(scrambleParameter("A", 100, 100), "100562");
    // "ab" is 97 98; + 300 + 200 gives 597 598, joined 597598, reversed 895795.
    EXPECT_EQ(scrambleParameter("ab", 300, 200), "200895795");
    // The text is escaped first: " " becomes %20 (37 50 48).
    EXPECT_EQ(scrambleParameter(" ", 100, 100), "100842052732");
}

// Each escaped character becomes three digits after the three-digit salt. The random salt stays
// between 100 and 830 minus the offset, and every result round-trips for 100, 357 and 600.
TEST(ScrambleParameter, LengthAndSaltFollowTheOffset) {
    std::mt19937 random(7);
    const std::string text = "qlstore.mdb[&]select 版本号,更新URL from BZ where id=1[&]token[&]2";
    const std::size_t escapedLength = escapeText(text).size();
    for (const int offset : {100, 357, 600}) {
        for (int i = 0; i < 50; ++i) {
            const std::string digits = scrambleParameter(text, offset, random);
            ASSERT_EQ(digits.size(), 3 + 3 * escapedLength);
            const int salt = std::stoi(digits.substr(0, 3));
            EXPECT_GE(salt, 100);
            EXPECT_LE(salt, 830 - offset);
            const UnscrambleResult back = unscrambleParameter(digits, offset);
            ASSERT_TRUE(back.ok()) << back.error;
            EXPECT_EQ(back.text, text);
        }
    }
}

// 99, 601 and 5 fall back to the build default, while 600 is kept. At 600 a salt of 231 passes 830
// − offset and 99 is below 100, so both give empty text.
TEST(ScrambleParameter, OffsetsOutsideTheRangeUseTheDefault) {
    EXPECT_EQ(effectiveScrambleOffset(99), build::kDefaultScrambleOffset);
    EXPECT_EQ(effectiveScrambleOffset(601), build::kDefaultScrambleOffset);
    EXPECT_EQ(effectiveScrambleOffset(600), 600);
    EXPECT_EQ(scrambleParameter("x", 5, 150), scrambleParameter("x", build::kDefaultScrambleOffset, 150));
    EXPECT_EQ(scrambleParameter("x", 600, 231), "");
    EXPECT_EQ(scrambleParameter("x", 600, 99), "");
}

TEST(UnscrambleParameter, RefusesWhatScrambleCannotWrite) {
    const struct {
        std::string digits;
        int offset;
    } cases[] = {
        {"", 100},          {"10", 100}, {"1005621", 100}, // length not 3 + 3k
        {"10056", 100},                                    // odd count of digits after the salt
        {"100a62", 100},                                   // not digits
        {"099562", 100},                                   // salt below 100
        {"731562", 100},                                   // salt above 830 − offset
        {"100332", 100},                                   // 233 − 200 = 33, below the escaped alphabet
        {"100000", 100},                                   // negative code
        {"100052732", 100},                                // "%2" alone does not decode
        {"100562", 101},                                   // wrong offset: code 64 "@" is not in the alphabet
    };
    // Each case must fail, whether from its length, its digits, its salt or a code that decodes to
    // nothing valid.
    for (const auto& c : cases)
        EXPECT_FALSE(unscrambleParameter(c.digits, c.offset).ok()) << c.digits;
    // With salt 100 and offset 100, 200 is taken from the reversed code 265, giving 65, which is
    // A.
    EXPECT_EQ(unscrambleParameter("100562", 100).text, "A");
}

} // namespace
} // namespace ql
