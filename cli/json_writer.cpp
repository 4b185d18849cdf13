/*
 * Builds JSON text in one string as calls arrive, keeping a stack with one flag per open object or
 * array that tells whether it has an item yet. Every key and value first calls separate, which
 * puts ", " before each item of the innermost container except its first. Right after a key,
 * nothing goes before the value. Callers must pair each begin with its end and follow each key
 * with exactly one value.
 */
#include "cli/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ql::cli {

void JsonWriter::separate() {
    // The value after a key belongs to that key's item, whose separator the key already wrote.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // At top level the stack is empty and no separator is ever written.
    if (!m_hasItems.empty()) {
        // Example: an object with key a, number 1, key b, number 2 comes out as {"a": 1, "b": 2}.
        if (m_hasItems.back())
            m_text += ", ";
        m_hasItems.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    m_text += '{';
    // The new container starts with no items; it was already counted as an item of its parent by
    // the separate call above.
    m_hasItems.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    m_text += '}';
    m_hasItems.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    m_text += '[';
    m_hasItems.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    m_text += ']';
    m_hasItems.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    m_text += quote(name);
    m_text += ": ";
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    separate();
    m_text += quote(text);
    return *this;
}

JsonWriter& JsonWriter::number(long long value) {
    separate();
    m_text += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    separate();
    // NaN and the infinities have no JSON form and are written as null.
    if (!std::isfinite(value)) {
        m_text += "null";
        return *this;
    }
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back as the same double; 64
    // bytes holds any such text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_text.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    m_text += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    m_text += "null";
    return *this;
}

std::string JsonWriter::quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

} // namespace ql::cli
