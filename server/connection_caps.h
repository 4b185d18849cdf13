#pragma once
// How many connections the front keeps open, in all and per client address, sized from a
// memory budget as well as from the open-file limit: each connection is counted at the most
// memory it can hold (a whole head and body, and a TLS session's buffers), so no mix of clients
// takes the server past its budget. IPv6 clients are grouped by their /64, the block one host
// usually has to itself.

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ql {

// A connection that waits for a request: its first, or the next one on a kept-alive connection.
// Listed with the caps while it waits, so that when connections come near their cap the ones
// that have waited longest are closed to admit new ones, as busy servers do: silent connections
// cannot lock everyone else out.
class IdleConnection {
  public:
    virtual ~IdleConnection() = default;
    // Closes the connection if it still waits for a request, or else tells the caps it stays
    // (keep()). Called on the thread that admits a new connection, outside the caps' lock, with
    // the reference the caps gave (`self`, this connection): it hands the close and the
    // reference to the connection's own thread, so that the connection always ends there.
    virtual void closeIdle(std::shared_ptr<IdleConnection> self) = 0;

  protected:
    // Set once, before the connection is first listed: the caps take a strong reference to the
    // connection they close, and count its `bytes` as leaving while it closes.
    void setSelf(std::weak_ptr<IdleConnection> self, std::size_t bytes) {
        m_self = std::move(self);
        m_bytes = bytes;
    }

  private:
    friend class ConnectionCaps;
    std::weak_ptr<IdleConnection> m_self;
    std::size_t m_bytes = 0;
    // Under the caps' lock:
    IdleConnection* m_older = nullptr;
    IdleConnection* m_newer = nullptr;
    bool m_listed = false;
    bool m_closing = false; // taken to make room, and not released yet
};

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

    // Counts a connection of `bytes` in; false when its address is at its limit, or the
    // connection count or the memory budget is and no listed connection can make room. When the
    // connections are past 7/8 of their count or their budget, `victim` (when given) gets the
    // connection that has waited longest for a request, for the caller to close with
    // closeIdle(): at the cap it makes room for this one, which is then admitted at once (the
    // connections being closed count as gone), below it room for the next.
    bool admit(const std::string& key, std::size_t bytes, std::shared_ptr<IdleConnection>* victim = nullptr);
    // Counts a connection out; `connection` (when it may have been listed) is unlisted first.
    void release(const std::string& key, std::size_t bytes, IdleConnection* connection = nullptr);

    // A connection begins or ends waiting for a request; unlisting one that is not listed (as it
    // was taken to make room) does nothing.
    void listIdle(IdleConnection& connection);
    void unlistIdle(IdleConnection& connection);
    // A connection taken to make room that had begun a request meanwhile, and stays.
    void keep(IdleConnection& connection);

  private:
    std::size_t m_budget;
    int m_maxConnections;
    int m_perAddress;
    std::mutex m_mutex;
    std::unordered_map<std::string, int> m_perKey;
    int m_open = 0;
    std::size_t m_held = 0;
    // The waiting connections, the longest waiting first; those taken to make room.
    IdleConnection* m_oldest = nullptr;
    IdleConnection* m_newest = nullptr;
    int m_closing = 0;
    std::size_t m_closingBytes = 0;

    bool fits(std::size_t bytes) const;
    void unlink(IdleConnection& connection);
    void stopClosing(IdleConnection& connection);
    std::shared_ptr<IdleConnection> takeOldest();
};

} // namespace ql
