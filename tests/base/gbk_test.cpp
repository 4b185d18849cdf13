#include "base/gbk.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(Gbk, ChineseTakesTwoBytesAndRoundTrips) {
    const std::string text = "青鸾数策 abc";
    const std::string gbk = utf8ToGbk(text);
    EXPECT_EQ(gbk.size(), 12u);
    EXPECT_EQ(gbkLength("配置"), 4u);
    EXPECT_EQ(gbkToUtf8(gbk), text);
}

TEST(Gbk, BadInputIsReplacedNotLost) {
    // A character outside GBK becomes "?", the text around it survives.
    EXPECT_EQ(utf8ToGbk("a\xF0\x9F\x98\x80"
                        "b"),
              "a?b");
    // Invalid UTF-8 input is replaced byte by byte.
    EXPECT_EQ(utf8ToGbk("a\xFF"
                        "b"),
              "a?b");
    // An incomplete last GBK character is dropped.
    const std::string gbk = utf8ToGbk("配置");
    EXPECT_EQ(gbkToUtf8(gbk.substr(0, 3)), "配");
    // A byte that starts no GBK character becomes U+FFFD.
    EXPECT_EQ(gbkToUtf8("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
}

} // namespace
} // namespace ql
