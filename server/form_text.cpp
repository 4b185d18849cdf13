#include "server/form_text.h"

namespace ql {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

void readFormText(std::string_view text, FormFields& fields) {
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view field = text.substr(0, amp);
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
