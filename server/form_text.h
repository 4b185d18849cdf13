#pragma once
// The keys and values of a query string or a form body ("a=B&m=123"): "+" is a blank and %XX a
// byte; a bad escape stays as it was sent.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ql {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Appends the fields of `text` to `fields`, in their order.
void readFormText(std::string_view text, FormFields& fields);

// The value of the first field with that key; empty when there is none.
std::string formValue(const FormFields& fields, std::string_view key);

} // namespace ql
