/*
 * Cuts digit selections out of result texts by byte position. A pure ASCII text is cut directly;
 * any other text is converted to GBK, cut by GBK bytes and converted back to UTF-8.
 */
#include "analysis/selection_text.h"

#include "base/gbk.h"

namespace ql {

namespace {

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

// rightCut("12345", 3) gives "345". A count of 0 or less gives an empty string, and a count beyond
// the length gives the whole text.
std::string rightCut(std::string_view text, int count) {
    if (count <= 0)
        return {};
    const auto n = static_cast<std::size_t>(count);
    // Results are ASCII digits nearly always; only other texts take the GBK round trip.
    if (isAscii(text))
        return std::string(text.size() > n ? text.substr(text.size() - n) : text);
    const std::string gbk = utf8ToGbk(text);
    return gbkToUtf8(gbk.size() > n ? std::string_view(gbk).substr(gbk.size() - n) : std::string_view(gbk));
}

std::string characterAt(std::string_view text, int position) {
    if (position < 1)
        return {};
    const auto i = static_cast<std::size_t>(position - 1);
    if (isAscii(text))
        return i < text.size() ? std::string(text.substr(i, 1)) : std::string();
    const std::string gbk = utf8ToGbk(text);
    return i < gbk.size() ? gbkToUtf8(std::string_view(gbk).substr(i, 1)) : std::string();
}

} // namespace ql
