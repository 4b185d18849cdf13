#pragma once
// The two time services' JSON answers. Service A carries the time after the first 2":" (the key
// "sysTime2"), service B after the first Time":" (the key "currentTime"); both as
// "YYYY-MM-DD HH:MM:SS" of the server's local clock, which the program's time reading accepts.

#include "base/time_text.h"

#include <string>

namespace ql {

std::string timeServiceAReply(const DateTime& now);
std::string timeServiceBReply(const DateTime& now);

} // namespace ql
