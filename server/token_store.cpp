#include "server/token_store.h"

#include <openssl/rand.h>

namespace ql {

std::string TokenStore::issue(Clock::time_point now) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 0xF];
    }
    const std::lock_guard lock(m_mutex);
    dropExpired(now);
    // Used tokens stay in the order list until they reach its front; bound it as well.
    while ((m_expiry.size() >= m_capacity || m_order.size() >= 2 * m_capacity) && !m_order.empty()) {
        m_expiry.erase(m_order.front());
        m_order.pop_front();
    }
    m_expiry[token] = now + m_lifetime;
    m_order.push_back(token);
    return token;
}

bool TokenStore::redeem(const std::string& token, Clock::time_point now) {
    const std::lock_guard lock(m_mutex);
    const auto it = m_expiry.find(token);
    if (it == m_expiry.end())
        return false;
    const bool valid = now < it->second;
    // The order list keeps the name until it is dropped from the front; erase tolerates that.
    m_expiry.erase(it);
    return valid;
}

void TokenStore::dropExpired(Clock::time_point now) {
    while (!m_order.empty()) {
        const auto it = m_expiry.find(m_order.front());
        if (it != m_expiry.end() && now < it->second)
            break;
        if (it != m_expiry.end())
            m_expiry.erase(it);
        m_order.pop_front();
    }
}

} // namespace ql
