#include "server/incoming_request.h"

#include "base/hex_digit.h"

#include <algorithm>
#include <cctype>

namespace ql {

namespace {

HeadReading refuse(int status, std::string reason) {
    HeadReading reading;
    reading.outcome = HeadReading::Outcome::Refused;
    reading.status = status;
    reading.reason = std::move(reason);
    return reading;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool tokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// True when the comma-separated list holds `word` (compared without regard to case).
bool listHas(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (lower(trim(list.substr(0, comma))) == word)
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// "METHOD SP target SP HTTP/1.x"
HeadReading readRequestLine(std::string_view line, IncomingRequest& request) {
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    if (first == std::string_view::npos || first == 0 || last == first)
        return refuse(400, "malformed request line");
    const std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, last - first - 1);
    const std::string_view version = line.substr(last + 1);
    if (!std::all_of(method.begin(), method.end(), tokenChar))
        return refuse(400, "malformed method");
    if (version == "HTTP/1.1")
        request.minorVersion = 1;
    else if (version == "HTTP/1.0")
        request.minorVersion = 0;
    else if (version.rfind("HTTP/", 0) == 0)
        return refuse(505, "unsupported HTTP version");
    else
        return refuse(400, "malformed request line");
    // The absolute form a proxy may send: the path starts after the authority.
    if (target.size() > 7 && lower(target.substr(0, 7)) == "http://") {
        const std::size_t slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    if (target.empty() || target.front() != '/')
        return refuse(400, "the target is not a path");
    if (std::any_of(target.begin(), target.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return refuse(400, "control characters in the target");
    const std::size_t question = target.find('?');
    if (!decodePath(target.substr(0, question), request.path))
        return refuse(400, "bad escape in the path");
    request.query =
        question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));
    request.method = std::string(method);
    return {};
}

} // namespace

std::string_view IncomingRequest::header(std::string_view lowerName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerName)
            return value;
    return {};
}

bool decodePath(std::string_view raw, std::string& path) {
    path.clear();
    path.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            path += raw[i];
            continue;
        }
        if (i + 2 >= raw.size())
            return false;
        const int high = hexDigitValue(raw[i + 1]);
        const int low = hexDigitValue(raw[i + 2]);
        if (high < 0 || low < 0)
            return false;
        const char c = static_cast<char>(high * 16 + low);
        if (c == '\0')
            return false;
        path += c;
        i += 2;
    }
    return true;
}

HeadReading readRequestHead(std::string_view data, const HttpLimits& limits, IncomingRequest& request) {
    request = IncomingRequest();
    std::size_t start = 0;
    while (data.substr(start, 2) == "\r\n")
        start += 2;
    const std::string_view rest = data.substr(start);
    const std::size_t end = rest.find("\r\n\r\n");
    const std::size_t lineEnd = rest.find("\r\n");
    if (lineEnd == std::string_view::npos ? rest.size() > limits.maxRequestLine
                                          : lineEnd > limits.maxRequestLine)
        return refuse(414, "request line too long");
    if (end == std::string_view::npos) {
        if (rest.size() > limits.maxHeadBytes)
            return refuse(431, "request head too large");
        return {};
    }
    if (end + 4 > limits.maxHeadBytes)
        return refuse(431, "request head too large");

    if (HeadReading line = readRequestLine(rest.substr(0, lineEnd), request);
        line.outcome == HeadReading::Outcome::Refused)
        return line;

    bool lengthSeen = false;
    std::size_t at = lineEnd + 2;
    while (at < end + 2) {
        const std::size_t next = rest.find("\r\n", at);
        const std::string_view line = rest.substr(at, next - at);
        at = next + 2;
        if (request.headers.size() >= limits.maxHeaders)
            return refuse(431, "too many header lines");
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 ||
            !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), tokenChar))
            return refuse(400, "malformed header line");
        const std::string_view value = trim(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) {
                return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
            }))
            return refuse(400, "control characters in a header");
        std::string name = lower(line.substr(0, colon));
        if (name == "content-length") {
            if (value.empty() || value.size() > 18 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return refuse(400, "bad Content-Length");
            const std::size_t length = std::stoull(std::string(value));
            if (lengthSeen && length != request.contentLength)
                return refuse(400, "conflicting Content-Length");
            lengthSeen = true;
            request.contentLength = length;
        }
        request.headers.emplace_back(std::move(name), std::string(value));
    }

    if (!request.header("transfer-encoding").empty())
        return refuse(411, "a request body needs a Content-Length and no transfer coding");
    const std::string_view coding = request.header("content-encoding");
    if (!coding.empty() && lower(coding) != "identity")
        return refuse(415, "compressed request bodies are not accepted");
    if (request.contentLength > limits.maxBodyBytes)
        return refuse(413, "request body too large");

    const std::string_view connection = request.header("connection");
    request.keepAlive =
        request.minorVersion == 1 ? !listHas(connection, "close") : listHas(connection, "keep-alive");
    request.expectContinue = request.minorVersion == 1 && request.contentLength > 0 &&
                             lower(request.header("expect")) == "100-continue";

    HeadReading done;
    done.outcome = HeadReading::Outcome::Done;
    done.headLength = start + end + 4;
    return done;
}

} // namespace ql
