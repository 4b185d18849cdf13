/*
 * Routes each request by its exact path to the data page, the query page, the time services, the
 * update file and signature, the health page or a static folder, and shapes error replies.
 * answer() returns a reply, or nullopt when a query POST cannot be answered from kept results;
 * work() answers such a request with SQL allowed. refusal() gives the data and query pages errors
 * in their own format and every other path a plain text error.
 */
#include "server/server_routes.h"

#include "base/time_text.h"
#include "ql_build_settings.h"
#include "server/form_text.h"
#include "server/time_service.h"

#include <filesystem>

namespace ql {

namespace {

constexpr const char* kPageType = "text/plain; charset=GBK";
constexpr const char* kTextType = "text/plain; charset=utf-8";

// Unlisted statuses fall to the default text with the number, so 400 gives "error: bad request
// (400)".
std::string errorText(int status) {
    switch (status) {
    case 404:
        return "error: no such page\n";
    case 405:
        return "error: method not allowed\n";
    case 408:
        return "error: the request did not arrive in time\n";
    case 411:
        return "error: a request body needs a Content-Length and no transfer coding\n";
    case 413:
        return "error: request too large\n";
    case 414:
        return "error: address too long\n";
    case 415:
        return "error: compressed request bodies are not accepted\n";
    case 431:
        return "error: request head too large\n";
    case 500:
        return "error: internal server error\n";
    case 503:
        return "error: server busy\n";
    default:
        return "error: bad request (" + std::to_string(status) + ")\n";
    }
}

HttpReply pageReply(const ServedPage& page) {
    return HttpReply::make(page.status, page.body, page.contentType);
}

// Civil seconds of the local clock, worked out once a second.
long long civilNow() {
    // Per-thread cache: the local clock is converted only when time() reaches a new second, so
    // requests within one second on a thread share one civil value.
    thread_local std::time_t second = 0;
    thread_local long long civil = 0;
    const std::time_t now = std::time(nullptr);
    if (now != second) {
        second = now;
        civil = toEpochSeconds(localNow());
    }
    return civil;
}

// HEAD is treated as GET for routing and method checks.
bool isGet(const IncomingRequest& request) {
    return request.method == "GET" || request.method == "HEAD";
}

} // namespace

ServerRoutes::ServerRoutes(DataPageCache& dataPages, QueryPage& queryPage, UpdateFile update,
                           const std::string& dataDir)
    : m_dataPages(dataPages), m_queryPage(queryPage), m_update(std::move(update)) {
    // Folder prefixes end in '/', and folders are tried in this order after every fixed path.
    m_folders.emplace_back("/ql/ad/", (std::filesystem::path(dataDir) / "ad").string());
    m_folders.emplace_back("/ql/platform/", (std::filesystem::path(dataDir) / "platform").string());
}

HttpReply ServerRoutes::work(const IncomingRequest& request, std::size_t listener) {
    // With mayRunSql true queryPost always returns a reply, so the dereference holds.
    return *queryPost(request, listener, true);
}

std::optional<HttpReply> ServerRoutes::queryPost(const IncomingRequest& request, std::size_t listener,
                                                 bool mayRunSql) {
    // The form keys, whether or not the client named the content type.
    FormFields fields;
    // Fields from the query string and the body go into one set, with the query read first.
    readFormText(request.query, fields);
    readFormText(request.body, fields);
    // The listener's own base, or the last one when the index is past the list, or empty with no
    // bases: with three bases, listener 5 uses index 2.
    const std::string base =
        m_bases.empty() ? std::string() : m_bases[std::min(listener, m_bases.size() - 1)];
    const std::string a = formValue(fields, "a");
    const std::string m = formValue(fields, "m");
    if (mayRunSql)
        return pageReply(m_queryPage.post(a, m, base).reply);
    // Without SQL postKept may have no kept answer, and nullopt is passed up to answer()'s caller.
    const std::optional<QueryPageOutcome> kept = m_queryPage.postKept(a, m, base);
    return kept ? std::optional<HttpReply>(pageReply(kept->reply)) : std::nullopt;
}

std::optional<HttpReply> ServerRoutes::answer(const IncomingRequest& request, std::size_t listener) {
    const std::string& path = request.path;
    // POST is handled before the GET test, so on this path it is not refused with 405.
    if (path == build::kQueryPagePath) {
        if (request.method == "POST")
            return queryPost(request, listener, false);
        if (!isGet(request))
            return refusal(405, path);
        FormFields fields;
        readFormText(request.query, fields);
        return pageReply(m_queryPage.get(formValue(fields, "a")).reply);
    }

    // Fixed paths take only GET and HEAD; any other method gets 405 before any page is built.
    const bool known = path == build::kDataPagePath || path == "/getSysTime.do" || path == "/client.action" ||
                       path == build::kUpdatePath || path == std::string(build::kUpdatePath) + ".sig" ||
                       path == kHealthPath;
    if (known && !isGet(request))
        return refusal(405, path);
    if (path == build::kDataPagePath) {
        FormFields fields;
        readFormText(request.query, fields);
        // The page is looked up by the c and j fields and the civil second.
        const SharedPage page = m_dataPages.page(formValue(fields, "c"), formValue(fields, "j"), civilNow());
        HttpReply reply;
        reply.status = page.status;
        reply.contentType = kPageType;
        reply.body = page.body;
        return reply;
    }
    if (path == "/getSysTime.do")
        return HttpReply::make(200, timeServiceAReply(localNow()), "application/json");
    if (path == "/client.action")
        return HttpReply::make(200, timeServiceBReply(localNow()), "application/json");
    if (path == kHealthPath)
        return HttpReply::make(200, "ok\n", kTextType);
    if (path == build::kUpdatePath) {
        HttpReply reply;
        reply.contentType = "application/octet-stream";
        reply.body = m_update.bytes;
        return reply;
    }
    if (path == std::string(build::kUpdatePath) + ".sig") {
        // Without a signature the .sig path is a 404 with a text body.
        if (!m_update.signature)
            return HttpReply::make(404, "error: the update file is not signed\n", kTextType);
        HttpReply reply;
        reply.contentType = "application/octet-stream";
        reply.body = m_update.signature;
        return reply;
    }
    // A folder path with another method gets 405, and a path nothing owns gets 404.
    for (const StaticFolder& folder : m_folders)
        if (folder.owns(path))
            return isGet(request) ? folder.serve(path) : refusal(405, path);
    return refusal(404, path);
}

HttpReply ServerRoutes::refusal(int status, std::string_view path) const {
    // Query page errors carry a code, kServerFault for 5xx statuses and kMalformedRequest
    // otherwise; the data page answers "$$" whatever the status.
    if (path == build::kQueryPagePath)
        return HttpReply::make(status, std::to_string(status >= 500 ? kServerFault : kMalformedRequest),
                               kPageType);
    if (path == build::kDataPagePath)
        return HttpReply::make(status, "$$", kPageType);
    return HttpReply::make(status, errorText(status), kTextType);
}

} // namespace ql
