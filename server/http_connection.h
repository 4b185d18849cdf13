#pragma once
// One client connection of the front (http_front.h): reads requests one at a time, answers them
// in order and keeps its own deadline. Used only on the socket thread that accepted it.

#include "server/http_front.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

typedef struct ssl_st SSL;

namespace ql {

class Connection;

// What a connection needs from the socket thread that owns it.
class ConnectionHost {
  public:
    virtual ~ConnectionHost() = default;
    virtual const FrontOptions& options() const = 0;
    virtual HttpHandler& handler() = 0;
    // Hands the request to a worker; its reply comes back through Connection::deliver. False
    // when no worker can take it.
    virtual bool toWorker(Connection& connection, IncomingRequest request) = 0;
    // The Date header's text of the current second.
    virtual const std::string& date() = 0;
    // One line of the request log.
    virtual void log(std::string_view method, std::string_view path, int status, std::size_t bytes,
                     double milliseconds) = 0;
};

class Connection {
  public:
    using Clock = std::chrono::steady_clock;

    Connection(ConnectionHost& host, int fd, std::uint64_t id, std::size_t listener, SSL* ssl,
               Clock::time_point now);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Makes all the progress the socket allows now; false when the connection is finished.
    bool progress(Clock::time_point now);
    // The worker's reply to the request in work; false when the connection is finished.
    bool deliver(HttpReply reply, Clock::time_point now);
    // Called once the deadline has passed; false when the connection is finished.
    bool expire(Clock::time_point now);

    Clock::time_point deadline() const;
    std::uint64_t id() const { return m_id; }
    std::size_t listener() const { return m_listener; }

  private:
    enum class Phase { Reading, Working, Lingering };
    enum class Io { Progress, Wait, End };

    // Reads the next request out of the buffer when it is complete, and answers or hands it on.
    bool takeRequest(Clock::time_point now);
    void refuse(int status, std::string_view reason, Clock::time_point now);
    void queueReply(const HttpReply& reply, Clock::time_point now);
    Io readSome(Clock::time_point now);
    Io flush(Clock::time_point now);
    bool discard(Clock::time_point now);
    bool handshaking() const;

    ConnectionHost& m_host;
    int m_fd;
    std::uint64_t m_id;
    std::size_t m_listener;
    SSL* m_ssl;
    Phase m_phase = Phase::Reading;

    std::string m_in;
    std::size_t m_scanned = 0; // bytes of m_in looked at for the end of a line
    IncomingRequest m_request;
    bool m_headRead = false;
    std::size_t m_headLength = 0;
    bool m_continueSent = false;

    // The request being answered: what its reply's head and the log line need.
    std::string m_method;
    std::string m_path;
    bool m_keepAlive = true;
    int m_minorVersion = 1;
    Clock::time_point m_answerStart;

    std::string m_outHead;
    std::shared_ptr<const std::string> m_outBody;
    std::size_t m_sent = 0; // of head and body together
    bool m_closeAfterReply = false;
    bool m_refused = false; // the front refused a request, whose body may still be on its way

    Clock::time_point m_activity;     // start of the idle wait, or of a request's first byte
    Clock::time_point m_sendProgress; // last byte taken by the client
};

} // namespace ql
