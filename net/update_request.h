#pragma once
// The self-update's request for the new executable: the hand-written HTTP text the start window's
// TCP client sends, and where it connects.

#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view kUpdateAgent =
    "Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)";

struct UpdateRequest {
    std::string host; // as written in the address, port included when it has one (the Host line)
    std::string path;
    std::string connectHost; // host without its ":port"
    int connectPort = 80;    // the port of the address, else the one given
    std::string text;        // the request, byte for byte
};

// "http://" removed (any case); the host before the first "/", the path from it ("/" without one).
UpdateRequest updateRequest(std::string_view url, int port = 80);

} // namespace ql
