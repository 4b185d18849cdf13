#include "server/connection_caps.h"

#include <algorithm>

namespace ql {

namespace {

// No address may take more than this share of all connections.
constexpr int kAddressShare = 16;

} // namespace

std::string addressKey(const std::array<unsigned char, 4>& ipv4) {
    return std::string(ipv4.begin(), ipv4.end());
}

std::string addressKey(const std::array<unsigned char, 16>& ipv6) {
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(std::begin(kMapped), std::end(kMapped), ipv6.begin()))
        return std::string(ipv6.begin() + 12, ipv6.end());
    return std::string(ipv6.begin(), ipv6.begin() + 8);
}

ConnectionCaps::ConnectionCaps(const CapSizes& sizes, std::size_t plainBytes) : m_budget(sizes.memoryBudget) {
    const std::size_t byMemory = sizes.memoryBudget / std::max<std::size_t>(plainBytes, 1);
    m_maxConnections = static_cast<int>(std::clamp<std::size_t>(
        std::min<std::size_t>(byMemory, static_cast<std::size_t>(std::max(sizes.fileLimit, 1))), 1, 1000000));
    m_perAddress = std::clamp(sizes.perAddress, 1, std::max(1, m_maxConnections / kAddressShare));
}

bool ConnectionCaps::admit(const std::string& key, std::size_t bytes) {
    const std::lock_guard lock(m_mutex);
    if (m_open >= m_maxConnections || m_held + bytes > m_budget)
        return false;
    int& count = m_perKey[key];
    if (count >= m_perAddress) {
        return false;
    }
    ++count;
    ++m_open;
    m_held += bytes;
    return true;
}

void ConnectionCaps::release(const std::string& key, std::size_t bytes) {
    const std::lock_guard lock(m_mutex);
    const auto it = m_perKey.find(key);
    if (it != m_perKey.end() && --it->second <= 0)
        m_perKey.erase(it);
    --m_open;
    m_held -= std::min(bytes, m_held);
}

} // namespace ql
