/*
 * Writes category-tagged diagnostic lines to standard error, filtered by a bit mask that is built
 * once from QL_LOG. Bit i of the mask belongs to the ith name in kNames, so kNames must follow the
 * order of LogCategory.
 */
#include "base/log.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace ql {
namespace {

constexpr std::array<std::string_view, 13> kNames = {"base",     "formula",   "draw", "store", "plans",
                                                     "analysis", "reduction", "net",  "chat",  "ui",
                                                     "app",      "server",    "cli"};

unsigned enabledMask() {
    // The mask is a function-local static, so QL_LOG is read on the first call only and later
    // changes to it are ignored.
    static const unsigned mask = [] {
        const char* setting = std::getenv("QL_LOG");
        if (!setting)
            return 0u;
        const std::string_view text(setting);
        if (text == "all")
            return ~0u;
        unsigned bits = 0;
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            std::size_t at = 0;
            while ((at = text.find(kNames[i], at)) != std::string_view::npos) {
                // Only a whole comma-separated item counts: "net,store" sets the Net and Store
                // bits, while "netx", or the "ui" inside "build", sets nothing.
                const bool startsItem = at == 0 || text[at - 1] == ',';
                const std::size_t end = at + kNames[i].size();
                if (startsItem && (end == text.size() || text[end] == ','))
                    bits |= 1u << i;
                at = end;
            }
        }
        return bits;
    }();
    return mask;
}

} // namespace

bool logEnabled(LogCategory category) {
    return (enabledMask() >> static_cast<unsigned>(category)) & 1u;
}

void logLine(LogCategory category, std::string_view message) {
    if (!logEnabled(category))
        return;
    // Keeps lines written by concurrent threads from interleaving.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const std::string_view name = kNames[static_cast<std::size_t>(category)];
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(message.size()), message.data());
}

std::string_view addressForLog(std::string_view url) {
    // find_first_of gives npos when neither character occurs, and substr then keeps the whole
    // address.
    return url.substr(0, url.find_first_of("?#"));
}

} // namespace ql
