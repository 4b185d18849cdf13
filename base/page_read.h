#pragma once
// How the core reads an address: the body of the answer, or why none came. The network client
// supplies one (net/plain_read.h); tests give a function over fixed replies.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace ql {

struct PageReply {
    std::optional<std::string> body; // the whole body of an answer, whatever its status
    std::string error;               // why no body came (empty when one did)

    PageReply() = default;
    PageReply(std::optional<std::string> replyBody)
        : body(std::move(replyBody)) {} // NOLINT: a body is a reply
    PageReply(std::nullopt_t) {}        // NOLINT
    static PageReply failed(std::string why) {
        PageReply reply;
        reply.error = std::move(why);
        return reply;
    }

    explicit operator bool() const { return body.has_value(); }
    const std::string& operator*() const { return *body; }
    const std::string* operator->() const { return &*body; }
};

// Reads `url`, keeping at most `replyLimit` bytes of the body: a longer answer is a failure. The
// caller states the limit that fits what it fetches.
using PageRead = std::function<PageReply(const std::string& url, std::size_t replyLimit)>;

} // namespace ql
