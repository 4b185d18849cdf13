#pragma once
// A reply of the server's front and the bytes of its head. The body is shared, so cached pages
// and the update file go out without a copy.

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace ql {

struct HttpReply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::shared_ptr<const std::string> body;

    static HttpReply make(int status, std::string body, std::string contentType);
    std::size_t bodySize() const { return body ? body->size() : 0; }
};

std::string_view reasonPhrase(int status);

// "Tue, 15 Nov 1994 08:12:31 GMT"
std::string httpDate(std::time_t time);

// Status line and header lines up to the empty line (a HEAD request gets the same head and no
// body).
std::string replyHead(const HttpReply& reply, bool keepAlive, int minorVersion, std::string_view date);

} // namespace ql
