#pragma once
// How the core reads an address: the body of the answer, or nothing when none came. The network
// client supplies one (net/plain_read.h); tests give a function over fixed replies.

#include <functional>
#include <optional>
#include <string>

namespace ql {

using PageRead = std::function<std::optional<std::string>(const std::string& url)>;

} // namespace ql
