/*
 * Splits, searches and replaces texts byte by byte over string_views. splitText trims the result
 * of splitFields, and the case-insensitive search builds on startsWithNoCase, which folds only
 * ASCII letters.
 */
#include "base/text_split.h"

namespace ql {

namespace {

// Bytes outside A..Z, including those of multi-byte UTF-8 characters, pass through unchanged.
char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
}

} // namespace

std::vector<std::string> splitFields(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t begin = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, begin);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(begin));
            return pieces;
        }
        pieces.emplace_back(text.substr(begin, at - begin));
        // Searching resumes just after the delimiter, so "a,,b" gives "a", "" and "b".
        begin = at + delimiter.size();
    }
}

std::vector<std::string> splitText(std::string_view text, std::string_view delimiter) {
    if (text.empty())
        return {};
    std::vector<std::string> pieces = splitFields(text, delimiter);
    // Only one trailing empty piece is dropped: "a,b," gives "a" and "b", "a,," gives "a" and "",
    // and "," gives a single empty piece.
    if (pieces.size() > 1 && pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

std::string textBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
    const std::size_t start = text.find(startMarker);
    if (start == std::string_view::npos)
        return {};
    const std::size_t from = start + startMarker.size();
    // The end marker is sought only after the start marker, so an end marker that comes before it
    // is ignored.
    const std::size_t end = text.find(endMarker, from);
    if (end == std::string_view::npos)
        return {};
    return std::string(text.substr(from, end - from));
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t begin = 0;
    for (;;) {
        const std::size_t at = text.find(from, begin);
        if (at == std::string_view::npos) {
            out.append(text.substr(begin));
            return out;
        }
        out.append(text.substr(begin, at - begin));
        out.append(to);
        // Resuming past each match means that replacing "aa" with "b" in "aaa" gives "ba".
        begin = at + from.size();
    }
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(static_cast<unsigned char>(text[i])) !=
            asciiLower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::size_t findNoCase(std::string_view text, std::string_view part) {
    // Tries each start position in turn; an empty part is found at position 0.
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (startsWithNoCase(text.substr(i), part))
            return i;
    return std::string_view::npos;
}

} // namespace ql
