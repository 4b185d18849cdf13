/*
 * Feeds one connection's received bytes through a Boost.Beast request parser in two phases, head
 * then body, and turns them into an IncomingRequest or a Refusal. The caller takes space from
 * room(), reports the count with received(), then calls advance() until it gets NeedMore,
 * Continue, Done or Refused. advance() runs readHead, which skips leading empty lines, checks line
 * breaks with scanHead before the parser sees the bytes, and vets framing headers in checkHead;
 * readBody then lets the parser take the body, and finish() copies the message out and clears
 * per-request state. Once a refusal is recorded, every later advance() returns Refused.
 */
#include "server/request_reader.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ql {

namespace http = boost::beast::http;

// The parser sits in an optional so that each request gets a newly emplaced one; finish() resets
// it between requests.
struct RequestReader::Parser {
    std::optional<http::request_parser<http::string_body>> beast;
};

namespace {

// Compares ASCII letters case-insensitively; the cast to unsigned char keeps tolower defined for
// bytes above 127. Different sizes never match, so "Identity" equals "identity" but "identity "
// does not.
bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The path of a request target (origin form, or the absolute form a proxy may send); false when
// the target is no path or its escapes are bad.
bool targetPath(std::string_view target, std::string& path, std::string& query) {
    if (target.size() > 7 && iequal(target.substr(0, 7), "http://")) {
        const std::size_t slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    if (target.empty() || target.front() != '/')
        return false;
    // The query is everything after the first '?', kept undecoded; only the part before it goes
    // through decodePath, whose result is returned.
    const std::size_t question = target.find('?');
    query = question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));
    return decodePath(target.substr(0, question), path);
}

// The framing headers that appear more than once or hold a list make the body's length or coding
// ambiguous: a request with one is refused, whatever the first says.
bool single(const http::fields& fields, http::field name) {
    // Accepts no occurrence, or exactly one whose value holds no comma; two Content-Length fields,
    // or one holding "5, 5", both count as not single.
    const auto range = fields.equal_range(name);
    return range.first == range.second || (std::next(range.first) == range.second &&
                                           range.first->value().find(',') == std::string_view::npos);
}

} // namespace

RequestReader::RequestReader(const HttpLimits& limits)
    : m_limits(limits), m_parser(std::make_unique<Parser>()) {}

RequestReader::~RequestReader() = default;

// Reclaims space in three steps: an empty buffer restarts at offset 0, unread bytes slide to the
// front only when that leaves too little room at the end, and only then does the vector grow to
// exactly m_end + size. Example: a 100-byte buffer with m_begin 60, m_end 90 and size 50 moves 30
// bytes to the front, leaving 70 free without allocating.
std::span<char> RequestReader::room(std::size_t size) {
    if (m_begin == m_end)
        m_begin = m_end = 0;
    if (m_buffer.size() - m_end < size && m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_buffer.size() - m_end < size)
        m_buffer.resize(m_end + size);
    return {m_buffer.data() + m_end, size};
}

void RequestReader::received(std::size_t count) {
    // The count is clamped to the space past m_end, so a count larger than the span room()
    // returned cannot move m_end past the buffer.
    m_end += std::min(count, m_buffer.size() - m_end);
}

// Keeps the method and decoded path for the reply only when a request line has begun and the
// parser has a method; a target that fails targetPath leaves the path empty. Dropping every
// buffered byte means nothing after a refused request is parsed.
RequestReader::Step RequestReader::refuse(int status, std::string reason) {
    m_refusal.status = status;
    m_refusal.reason = std::move(reason);
    if (m_reading && !m_parser->beast->get().method_string().empty()) {
        const http::request<http::string_body>& message = m_parser->beast->get();
        m_refusal.method = std::string(message.method_string());
        std::string query;
        if (!targetPath(message.target(), m_refusal.path, query))
            m_refusal.path.clear();
    }
    m_begin = m_end = 0;
    return Step::Refused;
}

// readHead returns a Step to stop at, or nullopt once the head is accepted, and then the body
// phase runs within the same call.
RequestReader::Step RequestReader::advance() {
    if (m_refusal.status != 0)
        return Step::Refused;
    if (!m_headRead)
        if (const std::optional<Step> step = readHead())
            return *step;
    return readBody();
}

std::optional<RequestReader::Step> RequestReader::readHead() {
    if (!m_reading) {
        // Empty lines before a request line are skipped, as a client may send one after a body,
        // and count toward the head's bound.
        while (m_end - m_begin >= 2 && m_buffer[m_begin] == '\r' && m_buffer[m_begin + 1] == '\n') {
            m_begin += 2;
            m_skipped += 2;
        }
        // m_skipped persists across calls, so CRLFs arriving a few at a time still reach the
        // bound.
        if (m_skipped >= m_limits.maxHeadBytes)
            return refuse(431, "empty lines past the head's bound");
        // A lone CR may be the first half of another empty line, so it waits rather than starting
        // a request.
        if (m_begin == m_end || (m_end - m_begin == 1 && m_buffer[m_begin] == '\r'))
            return Step::NeedMore;
        m_reading = true;
        http::request_parser<http::string_body>& parser = m_parser->beast.emplace();
        parser.header_limit(static_cast<std::uint32_t>(m_limits.maxHeadBytes));
        parser.body_limit(boost::none); // checked with the head, after the coding
        parser.eager(false);            // the head alone first: it is checked before any body byte is kept
    }
    const std::string_view data(m_buffer.data() + m_begin, m_end - m_begin);
    // scanHead looks at the whole unread span before the parser does, so a bare CR, a bare LF or
    // an overlong request line is refused even while the parser would still be waiting.
    if (const std::optional<Step> step = scanHead(data))
        return *step;
    boost::system::error_code error;
    // With eager off, put() stops after the head. m_headScanned and m_lineStart are offsets from
    // m_begin, so both shift back by the bytes taken: 40 scanned and 30 taken leaves 10.
    const std::size_t taken = m_parser->beast->put(boost::asio::buffer(data.data(), data.size()), error);
    m_begin += taken;
    m_headTaken += taken;
    m_headScanned -= std::min(m_headScanned, taken);
    m_lineStart -= std::min(m_lineStart, taken);
    if (error == http::error::need_more) {
        // The bound counts skipped empty lines, head bytes taken and bytes still waiting, so a
        // head growing past maxHeadBytes is refused while incomplete.
        if (m_skipped + m_headTaken + (m_end - m_begin) > m_limits.maxHeadBytes)
            return refuse(431, "request head too large");
        return Step::NeedMore;
    }
    if (error) {
        if (error == http::error::header_limit)
            return refuse(431, "request head too large");
        if (error == http::error::bad_transfer_encoding)
            return refuse(411, "a request body needs a Content-Length and no transfer coding");
        // 505 only when "HTTP/" comes before the first CRLF, that is on the request line; with no
        // CRLF the right side is npos, so any "HTTP/" matches.
        if (error == http::error::bad_version && data.find("HTTP/") < data.find("\r\n"))
            return refuse(505, "unsupported HTTP version");
        return refuse(400, error.message());
    }
    return checkHead();
}

std::optional<RequestReader::Step> RequestReader::scanHead(std::string_view data) {
    // Each byte is looked at once: a client that sends a byte at a time costs a look at that byte.
    // Every line of a head ends in CRLF: a line broken otherwise is a bad request, not a request
    // of another version, and is refused at once rather than waited on for a head end that the
    // parser would never find.
    for (; m_headScanned < data.size() && !m_headEnded; ++m_headScanned) {
        // The index is kept in m_headScanned, so the next call resumes where this one stopped and
        // each byte is examined once.
        const std::size_t at = m_headScanned;
        const bool afterCr = at > 0 && data[at - 1] == '\r';
        if (data[at] != '\n') {
            if (afterCr)
                return refuse(400, "a line holds a bare CR");
            continue;
        }
        if (!afterCr)
            return refuse(400, "a line ends in a bare LF");
        // The first LF ends the request line, and at - 1 is its length without the CRLF, counted
        // from the first unread byte.
        if (!m_lineEnded && at - 1 > m_limits.maxRequestLine)
            return refuse(414, "request line too long");
        // The head ends at an empty line: for "GET / HTTP/1.1\r\n\r\n" the first LF is at 15,
        // setting m_lineStart to 16, and the second LF at 17 gives 16 + 1 == 17.
        m_headEnded = m_lineEnded && m_lineStart + 1 == at; // an empty line
        m_lineEnded = true;
        m_lineStart = at + 1;
    }
    // A request line still unbroken past maxRequestLine is refused without waiting for its end.
    if (!m_lineEnded && data.size() > m_limits.maxRequestLine)
        return refuse(414, "request line too long");
    return std::nullopt;
}

// The checks run in order (total size, header count, target, transfer coding, repeated framing,
// content coding, length), so the status returned is that of the first rule broken.
std::optional<RequestReader::Step> RequestReader::checkHead() {
    const http::request<http::string_body>& message = m_parser->beast->get();
    if (m_skipped + m_headTaken > m_limits.maxHeadBytes)
        return refuse(431, "request head too large");
    if (static_cast<std::size_t>(std::distance(message.begin(), message.end())) > m_limits.maxHeaders)
        return refuse(431, "too many header lines");
    IncomingRequest& request = m_request;
    request = IncomingRequest();
    if (!targetPath(message.target(), request.path, request.query))
        return refuse(400, "the target is not a path, or has a bad escape");
    // Any Transfer-Encoding is refused, whatever its value, so the body's length comes from
    // Content-Length alone.
    if (message.count(http::field::transfer_encoding) > 0)
        return refuse(411, "a request body needs a Content-Length and no transfer coding");
    if (!single(message, http::field::content_length) || !single(message, http::field::content_encoding))
        return refuse(400, "a framing header given more than once");
    const std::string_view coding = message[http::field::content_encoding];
    if (!coding.empty() && !iequal(coding, "identity"))
        return refuse(415, "compressed request bodies are not accepted");
    // A missing Content-Length counts as 0, so such a head carries no body; the limit is checked
    // before any body byte enters the parser.
    const std::uint64_t length = m_parser->beast->content_length().value_or(0);
    if (length > m_limits.maxBodyBytes)
        return refuse(413, "request body too large");
    // Continue is asked only of an HTTP/1.1 request with a body to come; on an empty body or
    // HTTP/1.0 the Expect header is ignored.
    m_expectContinue =
        message.version() == 11 && length > 0 && iequal(message[http::field::expect], "100-continue");
    m_headRead = true;
    return std::nullopt;
}

RequestReader::Step RequestReader::readBody() {
    http::request_parser<http::string_body>& parser = *m_parser->beast;
    if (!parser.is_done()) {
        // Continue is returned once per request before any body byte is read, even if body bytes
        // have already arrived; the next advance() reads them.
        if (m_expectContinue && !m_continueAsked) {
            m_continueAsked = true;
            return Step::Continue;
        }
        if (m_begin == m_end)
            return Step::NeedMore;
        // With eager on, one put() may take the whole body and finish the message.
        parser.eager(true);
        boost::system::error_code error;
        m_begin += parser.put(boost::asio::buffer(m_buffer.data() + m_begin, m_end - m_begin), error);
        if (error == http::error::need_more)
            return Step::NeedMore;
        if (error)
            return refuse(400, error.message());
        if (!parser.is_done())
            return Step::NeedMore;
    }
    finish();
    return Step::Done;
}

// Path and query were stored by checkHead; this fills the rest of m_request, lower-casing header
// names, then clears every per-request field so the next advance() starts a new head. Bytes past
// the body stay buffered for the next request.
void RequestReader::finish() {
    http::request<http::string_body> message = m_parser->beast->release();
    IncomingRequest& request = m_request;
    request.method = std::string(message.method_string());
    // Any version other than 1.0 is recorded as minor version 1.
    request.minorVersion = message.version() == 10 ? 0 : 1;
    request.keepAlive = message.keep_alive();
    request.headers.reserve(static_cast<std::size_t>(std::distance(message.begin(), message.end())));
    for (const auto& field : message) {
        std::string name(field.name_string());
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        request.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    request.body = std::move(message.body());

    m_parser->beast.reset();
    m_reading = false;
    m_headRead = m_lineEnded = m_headEnded = m_expectContinue = m_continueAsked = false;
    m_skipped = m_headTaken = m_headScanned = m_lineStart = 0;
    if (m_begin == m_end) {
        m_begin = m_end = 0;
        // With nothing buffered and a buffer grown past twice the head bound, the vector is
        // swapped for an empty one to release its storage; smaller buffers are kept for reuse.
        if (m_buffer.capacity() > 2 * m_limits.maxHeadBytes)
            std::vector<char>().swap(m_buffer); // a large body's room goes back
    }
}

} // namespace ql
