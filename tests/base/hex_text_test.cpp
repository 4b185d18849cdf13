/*
 * Checks hex encoding and decoding: encoding writes two digits per byte, in lower case unless
 * upper is asked for, and decoding takes either case back. Decoding gives no value for an odd
 * length, a non-hex character or any blank, such as "4a\n".
 */
#include "base/hex_text.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(HexText, EncodesEveryByteInEitherCase) {
    const std::string bytes("\x00\x01\x7f\x80\xab\xff", 6);
    EXPECT_EQ(hexEncode(bytes), "00017f80abff");
    EXPECT_EQ(hexEncode(bytes, HexLetters::Upper), "00017F80ABFF");
    EXPECT_EQ(hexEncode(""), "");
    EXPECT_EQ(hexDecode(hexEncode(bytes)), bytes);
    EXPECT_EQ(hexDecode(hexEncode(bytes, HexLetters::Upper)), bytes);
}

TEST(HexText, DecodingRefusesAnythingButPairsOfDigits) {
    const struct {
        const char* hex;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},  {"4a4B", std::string("JK")}, {"4", std::nullopt},    {"4a4", std::nullopt},
        {"4g", std::nullopt}, {" 4a", std::nullopt},       {"4a\n", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexDecode(c.hex), c.bytes) << c.hex;
}

} // namespace
} // namespace ql
