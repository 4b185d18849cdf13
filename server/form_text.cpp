#include "server/form_text.h"

#include "base/hex_digit.h"

namespace ql {

namespace {

std::string decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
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
