#pragma once
// The HTTP request composer of the remote query: GET and form POST over HTTP with the program's
// own agent text and header lines, an optional proxy, cookies kept between requests, a time-out.

#include "base/cancellation.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr int kDefaultRequestSeconds = 90;
// Every request bounds the reply it keeps: a caller states what it fetches; this bound holds
// for anything that states nothing.
inline constexpr std::size_t kDefaultReplyLimit = 1 << 20;
inline constexpr std::string_view kRequestAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// Host of a URL: after a leading "http://" (any case) up to the next "/", otherwise before the
// first "/"; cut at a ":" and lower-cased.
std::string urlHost(std::string_view url);
// From the first "/" after the host's place to the end; "/" when there is none.
std::string urlPath(std::string_view url);
// The number after the host's ":"; 80 without one.
int urlPort(std::string_view url);

// The extra header lines (each ending in "\r\n") with Accept, Referer and Accept-Language added
// when the caller gave none.
std::string completeHeaders(std::string_view headers, std::string_view url);

struct HttpRequest {
    std::string url;
    std::string method;  // "", "GET" or "POST"
    std::string proxy;   // "host:port" of an HTTP proxy; blank for a direct connection
    std::string headers; // extra lines, each ending in "\r\n"
    std::string body;    // the form body of a POST
    int timeoutSeconds = kDefaultRequestSeconds;
    std::size_t replyLimit = kDefaultReplyLimit; // bytes of the reply body; more fails the request
};

struct HttpResponse {
    bool ok = false; // an answer arrived completely (whatever its status)
    long status = 0;
    std::string body;
    std::string error; // why not, when !ok
};

// Whatever performs a request; the remote query takes one so tests can answer without a wire.
class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    // The response whatever its status; not ok (with the reason) on failure, time-out,
    // cancellation or a reply beyond the request's limit.
    virtual HttpResponse request(const HttpRequest& request, const CancellationToken* cancel = nullptr) = 0;
};

struct HttpClientOptions {
    // Certificates trusted by plain HTTPS reads instead of the system's (tests give a throw-away CA).
    std::string caFile;
    // Bound of a plain read (data page, time services, advert pictures).
    int plainReadSeconds = 20;
};

// One transfer as libcurl performs it; both the composer and the plain read are built on it.
struct HttpTransfer {
    std::string url;
    std::string method = "GET";           // "GET", or "POST" (a body, when given, is sent as is)
    std::vector<std::string> headerLines; // without their "\r\n"
    std::string body;
    bool sendBody = false; // POST with the body and its length
    std::string proxy;     // empty: direct, whatever the environment says
    std::string userAgent;
    int timeoutSeconds = kDefaultRequestSeconds;
    bool cookies = false;         // take part in the client's shared cookie store
    bool followRedirects = false; // up to five, HTTP and HTTPS only
    bool httpsAllowed = false;
    // Bytes of the body kept at most: a longer answer (announced or arriving) ends the transfer
    // as a failure, and what had arrived is freed.
    std::size_t replyLimit = kDefaultReplyLimit;
};

// The failure text of a reply beyond `limit` bytes.
std::string replyTooLargeError(std::size_t limit);

// The network client of the program: one shared cookie store for every request it makes. Requests
// may run on several threads at once; each has its own connection and only the cookies are shared,
// so no request slot is needed.
class HttpClient : public HttpTransport {
  public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResponse request(const HttpRequest& request, const CancellationToken* cancel = nullptr) override;

    // A transfer bounded by its time-out and the token; never throws.
    HttpResponse perform(const HttpTransfer& transfer, const CancellationToken* cancel = nullptr);

    const HttpClientOptions& options() const { return m_options; }

  private:
    struct Share;
    HttpClientOptions m_options;
    std::unique_ptr<Share> m_share;
};

// The named operation: a request through the client, 90 seconds when no time-out is given. The
// body of the answer, or empty when the request failed.
std::string httpRequest(HttpTransport& client, std::string_view url, std::string_view method,
                        std::string_view proxy, std::string_view headers, std::string_view body,
                        int timeoutSeconds = kDefaultRequestSeconds,
                        const CancellationToken* cancel = nullptr);

} // namespace ql
