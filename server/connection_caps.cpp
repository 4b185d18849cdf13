/*
 * Counts open connections and their worst-case bytes per client key under one mutex, and keeps the
 * connections waiting for a request in an intrusive doubly linked list, oldest first. When the
 * count or the budget is full, admit() takes the longest-waiting live connection from that list
 * and marks it as closing, and fits() then treats its count and bytes as already gone. release(),
 * keep() and unlistIdle() clear those list and closing marks again.
 */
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
    // An IPv4-mapped address yields the same 4 bytes as the plain IPv4 address, while other IPv6
    // keys are 8 bytes long and so never equal an IPv4 key.
    if (std::equal(std::begin(kMapped), std::end(kMapped), ipv6.begin()))
        return std::string(ipv6.begin() + 12, ipv6.end());
    return std::string(ipv6.begin(), ipv6.begin() + 8);
}

ConnectionCaps::ConnectionCaps(const CapSizes& sizes, std::size_t plainBytes) : m_budget(sizes.memoryBudget) {
    // For example, a 1 GiB budget with 1 MiB per plain connection gives 1024; with a file limit of
    // 4096 that leaves 1024 connections, and the per-address limit is clamped to 1..64 (1024 /
    // 16).
    const std::size_t byMemory = sizes.memoryBudget / std::max<std::size_t>(plainBytes, 1);
    m_maxConnections = static_cast<int>(std::clamp<std::size_t>(
        std::min<std::size_t>(byMemory, static_cast<std::size_t>(std::max(sizes.fileLimit, 1))), 1, 1000000));
    m_perAddress = std::clamp(sizes.perAddress, 1, std::max(1, m_maxConnections / kAddressShare));
}

bool ConnectionCaps::admit(const std::string& key, std::size_t bytes,
                           std::shared_ptr<IdleConnection>* victim) {
    const std::lock_guard lock(m_mutex);
    const auto it = m_perKey.find(key);
    if (it != m_perKey.end() && it->second >= m_perAddress)
        return false;
    // At the cap, one out and this one in.
    if (!fits(bytes) && victim)
        *victim = takeOldest();
    // Checked again because a taken victim now counts as closing, which may have made room for
    // this connection.
    if (!fits(bytes))
        return false;
    // A new map entry is created only here, so a refused key leaves nothing behind in the map.
    ++(it != m_perKey.end() ? it->second : m_perKey[key]);
    ++m_open;
    m_held += bytes;
    // Near it, one out for the next.
    const int nearCount = m_maxConnections - m_maxConnections / 8;
    const std::size_t nearBudget = m_budget - m_budget / 8;
    if (victim && !*victim && (m_open - m_closing > nearCount || m_held - m_closingBytes > nearBudget))
        *victim = takeOldest();
    return true;
}

void ConnectionCaps::release(const std::string& key, std::size_t bytes, IdleConnection* connection) {
    const std::lock_guard lock(m_mutex);
    if (connection) {
        unlink(*connection);
        // Clearing the closing mark here keeps m_closing and m_closingBytes from still counting a
        // connection that has already been counted out.
        stopClosing(*connection);
    }
    const auto it = m_perKey.find(key);
    if (it != m_perKey.end() && --it->second <= 0)
        m_perKey.erase(it);
    --m_open;
    m_held -= std::min(bytes, m_held);
}

void ConnectionCaps::listIdle(IdleConnection& connection) {
    const std::lock_guard lock(m_mutex);
    if (connection.m_listed)
        return;
    connection.m_listed = true;
    connection.m_older = m_newest;
    connection.m_newer = nullptr;
    (m_newest ? m_newest->m_newer : m_oldest) = &connection;
    m_newest = &connection;
}

void ConnectionCaps::unlistIdle(IdleConnection& connection) {
    const std::lock_guard lock(m_mutex);
    unlink(connection);
}

void ConnectionCaps::keep(IdleConnection& connection) {
    const std::lock_guard lock(m_mutex);
    stopClosing(connection);
}

bool ConnectionCaps::fits(std::size_t bytes) const {
    // The connections being closed count as gone: each ends within a turn of its thread.
    return m_open - m_closing < m_maxConnections && m_held - m_closingBytes + bytes <= m_budget;
}

void ConnectionCaps::unlink(IdleConnection& connection) {
    if (!connection.m_listed)
        return;
    (connection.m_older ? connection.m_older->m_newer : m_oldest) = connection.m_newer;
    (connection.m_newer ? connection.m_newer->m_older : m_newest) = connection.m_older;
    connection.m_older = connection.m_newer = nullptr;
    connection.m_listed = false;
}

void ConnectionCaps::stopClosing(IdleConnection& connection) {
    if (!connection.m_closing)
        return;
    connection.m_closing = false;
    --m_closing;
    m_closingBytes -= std::min(connection.m_bytes, m_closingBytes);
}

std::shared_ptr<IdleConnection> ConnectionCaps::takeOldest() {
    // A connection being destroyed is still listed until its destructor takes the lock: it is
    // passed over (and unlisted), as it frees its room anyway.
    while (IdleConnection* oldest = m_oldest) {
        unlink(*oldest);
        // A failed lock means the connection is being destroyed; it stays unlinked and the loop
        // moves on to the next oldest.
        if (std::shared_ptr<IdleConnection> strong = oldest->m_self.lock()) {
            oldest->m_closing = true;
            ++m_closing;
            m_closingBytes += oldest->m_bytes;
            return strong;
        }
    }
    return nullptr;
}

} // namespace ql
