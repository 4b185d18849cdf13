/*
 * Looks up request headers and percent-decodes request paths.
 */
#include "server/incoming_request.h"

#include "base/percent_text.h"

namespace ql {

std::string_view IncomingRequest::header(std::string_view lowerName) const {
    // The first match wins, and a missing header gives an empty view.
    for (const auto& [name, value] : headers)
        if (name == lowerName)
            return value;
    return {};
}

bool decodePath(std::string_view raw, std::string& path) {
    std::optional<std::string> decoded = percentDecode(raw, {.refuseEncodedNul = true});
    // On failure `path` is left empty.
    path = decoded ? std::move(*decoded) : std::string();
    return decoded.has_value();
}

} // namespace ql
