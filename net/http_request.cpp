#include "net/http_request.h"

#include "base/log.h"
#include "base/number_text.h"
#include "base/text_split.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace ql {
namespace {

bool containsNoCase(std::string_view text, std::string_view part) {
    return findNoCase(text, part) != std::string_view::npos;
}

// The URL after a leading "http://", where the host begins.
std::string_view afterScheme(std::string_view url) {
    return startsWithNoCase(url, "http://") ? url.substr(7) : url;
}

// Host and port as written, up to the first "/".
std::string_view hostPart(std::string_view url) {
    const std::string_view rest = afterScheme(url);
    return rest.substr(0, rest.find('/'));
}

// libcurl's global init must run once per process before any handle is made. call_once gives that
// even when two clients are built on different threads.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Per-transfer state that the write callback and the progress callback share. It lives on
// perform's stack for one curl_easy_perform.
struct Transfer {
    std::string body;
    std::size_t limit = kDefaultReplyLimit;
    bool overLimit = false;
    const CancellationToken* cancel = nullptr;
};

// Appends a piece of the body; a piece that would take the body past its limit ends the
// transfer (libcurl takes a short count as a write error).
size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // The body never exceeds the limit, so the subtraction cannot wrap. Example: limit 1024, body
    // 1000, a piece of 30 bytes: 30 > 24, so the transfer ends.
    if (bytes > transfer.limit - transfer.body.size()) {
        transfer.overLimit = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// A readable size: whole kilobytes or megabytes when it is one.
std::string sizeText(std::size_t bytes) {
    // Examples: 2097152 gives "2 MB", 3072 gives "3 KB", 1536 is written in bytes.
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " 字节";
}

// Called by libcurl at least once a second while the transfer waits, and on every piece read.
int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero return makes libcurl abort the transfer. perform then checks the token again and
    // reports "cancelled".
    return cancelled(static_cast<Transfer*>(user)->cancel) ? 1 : 0;
}

} // namespace

std::string replyTooLargeError(std::size_t limit) {
    return "服务器的答复超过了 " + sizeText(limit) + " 的上限，已停止接收";
}

std::string urlHost(std::string_view url) {
    std::string_view host = hostPart(url);
    host = host.substr(0, host.find(':'));
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string urlPath(std::string_view url) {
    const std::string_view rest = afterScheme(url);
    const std::size_t slash = rest.find('/');
    // Example: "Host.test/a/b?c" gives "/a/b?c", and "Host.test" gives "/".
    return slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(slash));
}

int urlPort(std::string_view url) {
    const std::string_view host = hostPart(url);
    const std::size_t colon = host.find(':');
    if (colon == std::string_view::npos)
        return 80;
    const long long port = truncateToInteger(readNumber(host.substr(colon + 1)));
    // A port outside 0..65535 gives 0. request() treats 0 as "no port" and refuses the address.
    return port < 0 || port > 65535 ? 0 : static_cast<int>(port);
}

std::string completeHeaders(std::string_view headers, std::string_view url) {
    std::string text(headers);
    // Accept is looked for in any letter case; Referer and Accept-Language only as written.
    // Referer gets the URL the caller gave, not the rebuilt one.
    if (!containsNoCase(text, "Accept: "))
        text += "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
                "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
    if (text.find("Referer: ") == std::string::npos)
        text += "Referer: " + std::string(url) + "\r\n";
    if (text.find("Accept-Language: ") == std::string::npos)
        text += "Accept-Language: zh-cn\r\n";
    return text;
}

// One mutex per kind of shared data. libcurl calls lock and unlock around each use of the shared
// cookies, and both access modes take the same mutex.
struct HttpClient::Share {
    CURLSH* handle = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Share*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Share*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }
};

// The share's user data points into the heap-held Share, so that address stays fixed for the
// client's lifetime. If curl_share_init fails, the handle stays null and transfers run without
// shared cookies.
HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options)), m_share(std::make_unique<Share>()) {
    initialiseCurlOnce();
    m_share->handle = curl_share_init();
    if (m_share->handle) {
        curl_share_setopt(m_share->handle, CURLSHOPT_LOCKFUNC, &Share::lock);
        curl_share_setopt(m_share->handle, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
        curl_share_setopt(m_share->handle, CURLSHOPT_USERDATA, m_share.get());
        curl_share_setopt(m_share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
}

// libcurl requires that no transfer is still using the share handle when it is cleaned up.
HttpClient::~HttpClient() {
    if (m_share->handle)
        curl_share_cleanup(m_share->handle);
}

// A fresh easy handle is made per call, so concurrent calls share no connection. The outcome is
// classified in this order: complete answer, cancellation, oversized reply, other libcurl error.
HttpResponse HttpClient::perform(const HttpTransfer& transfer, const CancellationToken* cancel) {
    HttpResponse response;
    if (cancelled(cancel)) {
        response.error = "cancelled";
        return response;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        response.error = "no transfer handle";
        return response;
    }
    Transfer state;
    state.cancel = cancel;
    state.limit = transfer.replyLimit;
    curl_slist* headers = nullptr;
    for (const std::string& line : transfer.headerLines)
        headers = curl_slist_append(headers, line.c_str());

    // A time-out of zero or less falls back to 90 seconds. Example: 20 becomes 20000 ms.
    const int seconds = transfer.timeoutSeconds > 0 ? transfer.timeoutSeconds : kDefaultRequestSeconds;
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    // Without signals, libcurl's time-outs work on threads other than the main one.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(seconds) * 1000L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    // An answer that announces a longer body is refused before any of it is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.replyLimit));
    // The progress callback is called only when progress reporting is on, so cancellation depends
    // on this line.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &state);
    // Only the listed protocols may be used, so a URL of any other scheme fails the transfer.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, transfer.httpsAllowed ? "http,https" : "http");
    // An empty proxy text turns off the proxies of the environment too.
    curl_easy_setopt(easy, CURLOPT_PROXY, transfer.proxy.c_str());
    if (!transfer.userAgent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, transfer.userAgent.c_str());
    if (headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (transfer.followRedirects) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, transfer.httpsAllowed ? "http,https" : "http");
    }
    if (transfer.httpsAllowed && !m_options.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_options.caFile.c_str());
    if (transfer.cookies && m_share->handle) {
        curl_easy_setopt(easy, CURLOPT_SHARE, m_share->handle);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // the cookie engine on, no file
    }
    // A method other than "POST" leaves libcurl's default GET. POST without sendBody only renames
    // the request and sends no body.
    if (transfer.method == "POST") {
        if (transfer.sendBody) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer.body.size()));
        } else {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "POST");
        }
    }

    // The header list must stay alive until the transfer ends, so it is freed after the transfer,
    // below.
    const CURLcode code = curl_easy_perform(easy);
    if (code == CURLE_OK) {
        response.ok = true;
        // The status is read whatever its value, so a 404 answer is still ok.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        response.body = std::move(state.body);
    } else if (cancelled(cancel)) {
        response.error = "cancelled";
    } else if (state.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        response.error = replyTooLargeError(transfer.replyLimit);
    } else {
        response.error = curl_easy_strerror(code);
    }
    if (logEnabled(LogCategory::Net))
        logLine(LogCategory::Net,
                transfer.method + " " + std::string(addressForLog(transfer.url)) + ": " +
                    (response.ok ? "status " + std::to_string(response.status) : response.error));
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return response;
}

HttpResponse HttpClient::request(const HttpRequest& request, const CancellationToken* cancel) {
    const bool post = request.method == "POST";
    if (!post && !request.method.empty() && request.method != "GET")
        return {false, 0, {}, "unsupported method " + request.method};
    const std::string host = urlHost(request.url);
    const int port = urlPort(request.url);
    if (host.empty() || port == 0)
        return {false, 0, {}, "no host or port in the address"};

    HttpTransfer transfer;
    transfer.url = "http://" + host + ":" + std::to_string(port) + urlPath(request.url);
    transfer.method = post ? "POST" : "GET";
    transfer.userAgent = std::string(kRequestAgent);
    transfer.timeoutSeconds = request.timeoutSeconds;
    transfer.replyLimit = request.replyLimit;
    transfer.cookies = true;
    // Every space is removed from the proxy, so a blank proxy becomes empty, which means a direct
    // connection.
    transfer.proxy = replaceAll(request.proxy, " ", "");
    std::string headers = completeHeaders(request.headers, request.url);
    // A POST with an empty body gets neither the form headers nor a body.
    if (post && !request.body.empty()) {
        headers += "Content-Type: application/x-www-form-urlencoded\r\n";
        headers += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
        transfer.body = request.body;
        transfer.sendBody = true;
    }
    // Splitting on "\r\n" leaves an empty piece after the last line, and such pieces are dropped.
    for (std::string& line : splitText(headers, "\r\n"))
        if (!line.empty())
            transfer.headerLines.push_back(std::move(line));
    // libcurl would otherwise hold a larger body back for a "100 Continue" the server never sends.
    transfer.headerLines.emplace_back("Expect:");

    return perform(transfer, cancel);
}

std::string httpRequest(HttpTransport& client, std::string_view url, std::string_view method,
                        std::string_view proxy, std::string_view headers, std::string_view body,
                        int timeoutSeconds, const CancellationToken* cancel) {
    HttpRequest request;
    request.url = std::string(url);
    request.method = std::string(method);
    request.proxy = std::string(proxy);
    request.headers = std::string(headers);
    request.body = std::string(body);
    request.timeoutSeconds = timeoutSeconds;
    HttpResponse response = client.request(request, cancel);
    // The status is ignored: any complete answer yields its body, and a failure is
    // indistinguishable from an empty body.
    return response.ok ? std::move(response.body) : std::string();
}

} // namespace ql
