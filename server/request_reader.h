#pragma once
// Reads the requests of one connection out of the bytes it receives, on Boost.Beast's parser,
// without any socket: the front feeds it what arrives, and the fuzz target feeds it anything.
// It takes only what the program and ordinary clients send: a body only with one Content-Length
// and without content coding, a bounded head, no transfer coding. Everything else is refused
// with a status before any body byte is kept.

#include "server/incoming_request.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class RequestReader {
  public:
    enum class Step {
        NeedMore, // receive more bytes
        Continue, // the head asks for "100 Continue" before the client sends its body
        Done,     // request() holds the next request
        Refused,  // refusal() holds the status; the connection reads no further request
    };

    struct Refusal {
        int status = 0;
        std::string method; // of the request line, when it was read
        std::string path;   // decoded, when the request line was read and its target is a path
        std::string reason; // why, for the tests
    };

    explicit RequestReader(const HttpLimits& limits);
    ~RequestReader();
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    // Room for up to `size` received bytes, then how many were put there.
    std::span<char> room(std::size_t size);
    void received(std::size_t count);

    // Reads as far as the received bytes allow.
    Step advance();

    IncomingRequest& request() { return m_request; }
    const Refusal& refusal() const { return m_refusal; }
    // No byte of a next request has arrived (empty lines between requests count as bytes).
    bool between() const { return m_begin == m_end && !m_reading && m_skipped == 0; }
    // Bytes held for requests not read yet.
    std::size_t buffered() const { return m_end - m_begin; }

  private:
    struct Parser;

    Step refuse(int status, std::string reason);
    // Nullopt once the head is read and accepted.
    std::optional<Step> readHead();
    // Refuses a head whose lines do not end in CRLF or whose request line is too long.
    std::optional<Step> scanHead(std::string_view data);
    std::optional<Step> checkHead();
    Step readBody();
    void finish();

    HttpLimits m_limits;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0, m_end = 0; // the received bytes not read yet
    std::size_t m_skipped = 0;          // empty lines before this request's request line
    std::size_t m_headTaken = 0;        // bytes of this head the parser has taken
    std::size_t m_headScanned = 0;      // bytes of this head looked at for its line breaks
    std::size_t m_lineStart = 0;        // where the line being looked at begins
    bool m_lineEnded = false;           // the request line has ended
    bool m_headEnded = false;           // the empty line that ends the head has been seen
    std::unique_ptr<Parser> m_parser;   // made once, holds the request being read
    bool m_reading = false;             // a request line has begun
    bool m_headRead = false;
    bool m_expectContinue = false;
    bool m_continueAsked = false;
    IncomingRequest m_request;
    Refusal m_refusal;
};

} // namespace ql
