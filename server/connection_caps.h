#pragma once
// How many connections the front keeps open, in all and per client address, sized from a
// memory budget as well as from the open-file limit: each connection is counted at the most
// memory it can hold (a whole head and body, and a TLS session's buffers), so no mix of clients
// takes the server past its budget. IPv6 clients are grouped by their /64, the block one host
// usually has to itself.

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ql {

// The per-address key of a client: the IPv4 address, or the first 64 bits of an IPv6 address
// (an IPv4-mapped one counts as its IPv4 address).
std::string addressKey(const std::array<unsigned char, 4>& ipv4);
std::string addressKey(const std::array<unsigned char, 16>& ipv6);

struct CapSizes {
    std::size_t memoryBudget = 0; // bytes for all connections together
    int fileLimit = 0;            // connections the open-file limit leaves room for
    int perAddress = 0;           // the most per address asked for
};

class ConnectionCaps {
  public:
    // `plainBytes` is what one plain connection may hold at most.
    ConnectionCaps(const CapSizes& sizes, std::size_t plainBytes);

    int maxConnections() const { return m_maxConnections; }
    int perAddress() const { return m_perAddress; }

    // Counts a connection of `bytes` in; false when its address, the connection count or the
    // memory budget is at its limit.
    bool admit(const std::string& key, std::size_t bytes);
    void release(const std::string& key, std::size_t bytes);

  private:
    std::size_t m_budget;
    int m_maxConnections;
    int m_perAddress;
    std::mutex m_mutex;
    std::unordered_map<std::string, int> m_perKey;
    int m_open = 0;
    std::size_t m_held = 0;
};

} // namespace ql
