/*
 * Tests JsonWriter by tables of inputs and the exact text expected: string quoting, number
 * formatting, and the separators written between items of nested objects and arrays. Each case
 * gets its own fresh writer, so no separator state carries over from one case to the next.
 */
#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ql::cli {
namespace {

TEST(JsonWriter, QuotesEscapeWhatJsonRequiresAndKeepUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", R"("")"},
        {"后二计划", R"("后二计划")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"1\n2\r3\t4", R"("1\n2\r3\t4")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\x7f/", "\"\x7f/\""}, // DEL and the slash need no escape
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(JsonWriter::quote(text), quoted) << text;
}

TEST(JsonWriter, NumbersInTheirShortestFormAndNonFiniteAsNull) {
    const std::vector<std::pair<double, std::string>> cases{
        {0.0, "0"},
        {92.31, "92.31"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1e21, "1e+21"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& [value, text] : cases) {
        JsonWriter json;
        json.number(value);
        EXPECT_EQ(json.text(), text) << value;
        // Parses each finite result back with stod and compares it to the input, so the shortest
        // form must still be exact. For example, 0.1 prints as "0.1" and reads back as the same
        // double.
        EXPECT_EQ(std::isfinite(value) ? std::stod(json.text()) : 0.0, std::isfinite(value) ? value : 0.0);
    }
    JsonWriter whole;
    // -9007199254740993 lies beyond 2^53, where a double cannot hold it. Its exact digits show the
    // integer overload never goes through a double.
    whole.number(-9007199254740993LL);
    EXPECT_EQ(whole.text(), "-9007199254740993");
}

// Items are joined by ", " and keys are followed by ": ". Each new object or array starts without
// a separator, as "[[], [2]]" shows.
TEST(JsonWriter, SeparatorsBetweenItemsOfNestedObjectsAndArrays) {
    const std::vector<std::pair<std::function<void(JsonWriter&)>, std::string>> cases{
        {[](JsonWriter& j) { j.beginObject().endObject(); }, "{}"},
        {[](JsonWriter& j) { j.beginArray().endArray(); }, "[]"},
        {[](JsonWriter& j) { j.beginArray().number(1LL).boolean(false).null().endArray(); }, "[1, false, null]"},
        {[](JsonWriter& j) { j.beginObject().key("a").number(1LL).key("b").string("x").endObject(); },
         R"({"a": 1, "b": "x"})"},
        {[](JsonWriter& j) {
             j.beginObject().key("rows").beginArray();
             j.beginObject().key("r").number(1LL).endObject();
             j.beginObject().endObject();
             j.endArray().key("ok").boolean(true).endObject();
         },
         R"({"rows": [{"r": 1}, {}], "ok": true})"},
        {[](JsonWriter& j) { j.beginArray().beginArray().endArray().beginArray().number(2LL).endArray().endArray(); },
         "[[], [2]]"},
    };
    for (const auto& [write, text] : cases) {
        JsonWriter json;
        write(json);
        EXPECT_EQ(json.text(), text);
    }
}

} // namespace
} // namespace ql::cli
