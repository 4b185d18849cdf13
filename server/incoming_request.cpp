#include "server/incoming_request.h"

#include "base/hex_digit.h"

namespace ql {

std::string_view IncomingRequest::header(std::string_view lowerName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerName)
            return value;
    return {};
}

bool decodePath(std::string_view raw, std::string& path) {
    path.clear();
    path.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            path += raw[i];
            continue;
        }
        if (i + 2 >= raw.size())
            return false;
        const int high = hexDigitValue(raw[i + 1]);
        const int low = hexDigitValue(raw[i + 2]);
        if (high < 0 || low < 0)
            return false;
        const char c = static_cast<char>(high * 16 + low);
        if (c == '\0')
            return false;
        path += c;
        i += 2;
    }
    return true;
}

} // namespace ql
