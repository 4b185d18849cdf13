#pragma once
// The query page's tokens: random, single-use, valid for a short time. The store holds a
// bounded number; when full, expired tokens go first, then the oldest.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ql {

class TokenStore {
  public:
    using Clock = std::chrono::steady_clock;

    explicit TokenStore(std::chrono::seconds lifetime = std::chrono::seconds(120),
                        std::size_t capacity = 10000)
        : m_lifetime(lifetime), m_capacity(capacity) {}

    // A fresh token (32 hexadecimal digits from the system's random source); empty when the
    // random source fails.
    std::string issue(Clock::time_point now = Clock::now());

    // True when the token was issued, has not expired and was not used; it is used up by this.
    bool redeem(const std::string& token, Clock::time_point now = Clock::now());

  private:
    void dropExpired(Clock::time_point now);

    std::chrono::seconds m_lifetime;
    std::size_t m_capacity;
    std::mutex m_mutex;
    std::unordered_map<std::string, Clock::time_point> m_expiry;
    std::deque<std::string> m_order; // issue order, for dropping the oldest
};

} // namespace ql
