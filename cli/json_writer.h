#pragma once
// A small streaming JSON writer for the engine's outputs: UTF-8 text, keys in the order written.

#include <string>
#include <string_view>
#include <vector>

namespace ql::cli {

class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& string(std::string_view text);
    JsonWriter& number(long long value);
    JsonWriter& number(double value); // shortest form that reads back the same
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    const std::string& text() const { return m_text; }

    // The text as a JSON string literal, quotes included.
    static std::string quote(std::string_view text);

  private:
    void separate();

    std::string m_text;
    std::vector<bool> m_hasItems; // one entry per open object or array
    bool m_afterKey = false;
};

} // namespace ql::cli
