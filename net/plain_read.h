#pragma once
// The plain read of an address into bytes: the data page, the time services, advert pictures.
// HTTP or HTTPS with the peer's certificate checked, redirects followed, bounded in time.

#include "base/cancellation.h"
#include "base/page_read.h"
#include "net/http_request.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The answer whatever its status (error pages included, as a browser shows them); a body longer
// than `replyLimit` bytes fails the read.
HttpResponse plainRead(HttpClient& client, std::string_view url, std::size_t replyLimit,
                       const CancellationToken* cancel = nullptr);

// A PageRead over the client; the token, when given, must outlive the function.
PageRead pageReader(HttpClient& client, const CancellationToken* cancel = nullptr);

} // namespace ql
