#pragma once
// One HTTP/1.x request as the server's front reads it, and the reading of its head. The front
// takes only what the program and ordinary clients send: a body only with Content-Length and
// without content coding, a bounded head, no transfer coding. Everything else is refused with a
// status before any body byte is kept.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ql {

struct HttpLimits {
    std::size_t maxRequestLine = 8192; // beyond it: 414
    std::size_t maxHeadBytes = 16384;  // request line and header lines: 431
    std::size_t maxHeaders = 64;       // header lines: 431
    std::size_t maxBodyBytes = 65536;  // Content-Length: 413
};

struct IncomingRequest {
    std::string method;
    std::string path;  // percent-decoded, without the query
    std::string query; // the raw text after "?"
    int minorVersion = 1;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::size_t contentLength = 0;
    std::string body;
    bool keepAlive = true;
    bool expectContinue = false;

    // The first header of that (lower-case) name; empty when there is none.
    std::string_view header(std::string_view lowerName) const;
};

struct HeadReading {
    enum class Outcome { NeedMore, Done, Refused } outcome = Outcome::NeedMore;
    std::size_t headLength = 0; // bytes of the head including its empty line, when Done
    int status = 0;             // the refusal's status, when Refused
    std::string reason;         // why, for the tests and the log
};

// Reads the head at the start of `data` into `request` (the body is left to the caller, who
// waits for request.contentLength more bytes). Leading empty lines are skipped, as a client may
// send one after a body.
HeadReading readRequestHead(std::string_view data, const HttpLimits& limits, IncomingRequest& request);

// Decodes %XX escapes of a path; false for a bad escape or an encoded NUL.
bool decodePath(std::string_view raw, std::string& path);

} // namespace ql
