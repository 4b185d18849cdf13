#include "net/text_cipher.h"

#include "base/gbk.h"
#include "base/hex_text.h"
#include "net/cipher_settings.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(TextCipher, EncipheredTextsDecipherBack) {
    const struct {
        std::string plain; // UTF-8
        std::string key;   // UTF-8
        std::string stageKey;
    } cases[] = {
        {"青鸾数策", "鸾鸣九霄数策通明万象", "T9#k"},
        {"plain ascii text", "q7l2u9a4n6s8c3e1", "abcd"},
        {"x", "", "\x01\x02\x03\x04"},
        {"走势图：数据仅供参考。", "k", "\xFF\xFE\x80\x7F"},
    };
    for (const auto& c : cases) {
        const std::string key = utf8ToGbk(c.key);
        const std::string hex = encipherText(utf8ToGbk(c.plain), key, c.stageKey);
        EXPECT_EQ(hex.size(), 8 + 2 * gbkLength(c.plain)) << c.plain;
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
        EXPECT_EQ(gbkToUtf8(decipherText(hex, key)), c.plain);
        EXPECT_EQ(streamDecipher(hex.substr(0, 8), key), c.stageKey);
        // Another key gives another text.
        EXPECT_NE(gbkToUtf8(decipherText(hex, key + "z")), c.plain);
    }
}

TEST(TextCipher, CipherTextsOfEightOrFewerCharactersGiveNothing) {
    const std::string key = utf8ToGbk(kTitlePrefixKey);
    for (const char* hex : {"", "A", "0E58BF", "0E58BFB6"})
        EXPECT_EQ(decipherText(hex, key), "") << hex;
    // Nine characters: the stage key and a message of one digit, read alone.
    const std::string stageKey = streamDecipher("0E58BFB6", key);
    EXPECT_EQ(stageKey, "T9#k");
    EXPECT_EQ(decipherText("0E58BFB64", key), streamDecipher("4", stageKey));
}

TEST(TextCipher, TheStreamIsNotRc4) {
    // RC4 with the key "Key" turns "Plaintext" into BBF316E8D940AF0AD3; the one-based positions
    // of this stream give another keystream after the first step.
    EXPECT_EQ(hexEncode(cipherStream("Plaintext", "Key"), HexLetters::Upper), "FDFE46D1E7B201002E");
    EXPECT_NE(hexEncode(cipherStream("Plaintext", "Key"), HexLetters::Upper), "BBF316E8D940AF0AD3");
}

TEST(TextCipher, EmptyKeyRunsTheScheduleWithZeros) {
    const std::string zeros(8, '\0');
    EXPECT_EQ(hexEncode(cipherStream(zeros, ""), HexLetters::Upper), "118B6A77B99C57C2");
    // A key of one zero byte repeats to the same all-zero K.
    EXPECT_EQ(cipherStream(zeros, ""), cipherStream(zeros, std::string(1, '\0')));
    EXPECT_NE(cipherStream(zeros, ""), cipherStream(zeros, "a"));
}

TEST(TextCipher, HexReading) {
    const struct {
        const char* hex;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"00FF7A", std::string("\x00\xFF\x7A", 3)},
        {"ABC", "\xAB\x0C"},          // a single digit left at the end is read alone
        {"ab", std::string(1, '\0')}, // upper-case digits only
        {"3G", "\x03"},               // reading stops at the first non-digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexToBytes(c.hex), c.bytes) << c.hex;
    EXPECT_EQ(hexEncode(std::string("\x00\xFF\x7A", 3), HexLetters::Upper), "00FF7A");
}

TEST(TextCipher, DecipheringStopsAtTheFirstZeroByte) {
    const std::string hex = encipherText(std::string("AB\0CD", 5), "key", "wxyz");
    EXPECT_EQ(decipherText(hex, "key"), "AB");
}

TEST(CipherSettings, StoredTextsAreTheEncipheredPlainTexts) {
    // The plain texts and stage keys the stored cipher texts were made from.
    const std::string title = "青鸾数策";
    const std::string chart = "青鸾数策 走势图：数据仅供参考，请您理性购彩，量力而行。";
    EXPECT_EQ(encipherText(utf8ToGbk(title), utf8ToGbk(kTitlePrefixKey), "T9#k"), kTitlePrefixCipher);
    EXPECT_EQ(encipherText(utf8ToGbk(chart), utf8ToGbk(kChartTextKey), "c4Lw"), kChartTextCipher);
    EXPECT_EQ(titlePrefixText(), title);
    EXPECT_EQ(chartNoticeText(), chart);
    // The key shapes the program relies on.
    EXPECT_EQ(kChartTextCipher.size(), 118u);
    EXPECT_EQ(utf8ToGbk(kTitlePrefixKey).size(), 20u);
    EXPECT_EQ(kChartTextKey.size(), 16u);
    EXPECT_EQ(kChartTextKey.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
}

} // namespace
} // namespace ql
