/*
 * Performs a plain read, which follows redirects, allows HTTPS and uses the client's plain-read
 * time-out, with no cookies, agent or headers. pageReader wraps this in a PageRead.
 */
#include "net/plain_read.h"

namespace ql {

HttpResponse plainRead(HttpClient& client, std::string_view url, std::size_t replyLimit,
                       const CancellationToken* cancel) {
    HttpTransfer transfer;
    transfer.url = std::string(url);
    transfer.replyLimit = replyLimit;
    transfer.timeoutSeconds = client.options().plainReadSeconds;
    transfer.followRedirects = true;
    transfer.httpsAllowed = true;
    return client.perform(transfer, cancel);
}

PageRead pageReader(HttpClient& client, const CancellationToken* cancel) {
    // The client is captured by reference and must outlive the returned function.
    return [&client, cancel](const std::string& url, std::size_t replyLimit) -> PageReply {
        HttpResponse response = plainRead(client, url, replyLimit, cancel);
        if (!response.ok)
            return PageReply::failed(std::move(response.error));
        return std::optional<std::string>(std::move(response.body));
    };
}

} // namespace ql
