#include "server/data_page_cache.h"

namespace ql {

namespace {

// Every count a client may ask for is at most this many entries per lottery; past it the cache
// starts over rather than growing with whatever counts a client makes up.
constexpr std::size_t kMaxEntries = 64;

} // namespace

SharedPage DataPageCache::page(std::string_view code, std::string_view countText, long long now) {
    const LotteryKind* lottery = lotteryByCode(code);
    const int count = dataPageCount(countText);
    if (!lottery || count < 1) {
        ServedPage refused = dataPage(m_draws, code, countText, now);
        return {refused.status, std::make_shared<const std::string>(std::move(refused.body))};
    }
    const long long published = m_draws.latestPublished(*lottery, now);
    const std::pair key(lottery->tab, count);
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(key);
        if (it != m_entries.end() && it->second.published == published)
            return {200, it->second.body};
    }
    ServedPage built = dataPage(m_draws, code, countText, now);
    auto body = std::make_shared<const std::string>(std::move(built.body));
    const std::lock_guard lock(m_mutex);
    if (m_entries.size() >= kMaxEntries && !m_entries.contains(key))
        m_entries.clear();
    m_entries[key] = {published, body};
    return {built.status, body};
}

} // namespace ql
