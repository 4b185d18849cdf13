/*
 * Splits form or query text on '&' into key/value pairs, percent-decoding both with '+' as a
 * blank, and finds the first value for a key.
 */
#include "server/form_text.h"

#include "base/percent_text.h"

namespace ql {

namespace {

std::string decode(std::string_view text) {
    return *percentDecode(text, {.plusIsBlank = true, .keepBadEscapes = true});
}

} // namespace

void readFormText(std::string_view text, FormFields& fields) {
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view field = text.substr(0, amp);
        // Empty fields from "&&" or a trailing "&" are dropped; a field without '=' becomes a key
        // with an empty value, so "a&b=1" gives (a, "") and (b, 1).
        if (!field.empty()) {
            const std::size_t equals = field.find('=');
            fields.emplace_back(decode(field.substr(0, equals)), equals == std::string_view::npos
                                                                     ? std::string()
                                                                     : decode(field.substr(equals + 1)));
        }
        if (amp == std::string_view::npos)
            break;
        text.remove_prefix(amp + 1);
    }
}

std::string formValue(const FormFields& fields, std::string_view key) {
    for (const auto& [name, value] : fields)
        if (name == key)
            return value;
    return {};
}

} // namespace ql
