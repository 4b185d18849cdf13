#pragma once
// One HTTP/1.x request as the server's front hands it to the routes (request_reader.h reads it off
// the wire), and the bounds every request is read within.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ql {

struct HttpLimits {
    std::size_t maxRequestLine = 8192; // beyond it: 414
    std::size_t maxHeadBytes = 16384;  // empty lines before it, request line and header lines: 431
    std::size_t maxHeaders = 64;       // header lines: 431
    std::size_t maxBodyBytes = 65536;  // Content-Length: 413
};

struct IncomingRequest {
    std::string method;
    std::string path;  // percent-decoded, without the query
    std::string query; // the raw text after "?"
    int minorVersion = 1;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::string body;
    bool keepAlive = true;

    // The first header of that (lower-case) name; empty when there is none.
    std::string_view header(std::string_view lowerName) const;
};

// Decodes %XX escapes of a path; false for a bad escape or an encoded NUL.
bool decodePath(std::string_view raw, std::string& path);

} // namespace ql
