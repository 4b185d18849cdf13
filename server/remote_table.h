#pragma once
// The remote table BZ in SQLite. Queries from the query page run on connections opened
// read-only, under an authorizer that allows reading table BZ and a short list of functions that
// cost time and memory in proportion to their arguments, one statement at a time, bounded in
// time, value size, columns, answer size and SQLite's heap; the one writer is
// `qingluan-server set`, with bound parameters.

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace ql {

// The text columns of BZ after its "id", in this order.
inline constexpr std::array<std::string_view, 5> kRemoteFields{"版本号", "更新URL", "备用1", "首页底部",
                                                               "推荐平台"};

using RemoteValues = std::array<std::string, kRemoteFields.size()>;

// Creates table BZ when it is missing and row id 1 with `demo` when that row is missing.
// Returns an error text, empty on success.
std::string ensureRemoteTable(const std::string& path, const RemoteValues& demo);

// Writes one field of row id 1 (the field named by its column name; creating the table and the
// row from `demo` first when needed). Returns an error text, empty on success.
std::string setRemoteField(const std::string& path, std::string_view field, std::string_view value,
                           const RemoteValues& demo);

// The query page's answer codes besides a row count.
enum QueryCode : int {
    kMalformedRequest = -4, // the parameter, its layout, the database name or the mode is wrong
    kBadToken = -5,         // no such token, or it expired or was used already
    kRefusedSql = -6,       // the SQL does more than read table BZ, or holds more than one statement
    kFailedSql = -7,        // the SQL does not compile or fails while running, or its answer is too large
    kServerFault = -8,      // the database cannot be opened
};

struct TableAnswer {
    int code = 0; // 0 or a negative QueryCode
    std::vector<std::vector<std::string>> rows;
    std::string reason; // why a query was refused, for the log and the tests
};

// Bounds of one query. The program reads a few short fields of row 1; everything here lies far
// above that and far below what would cost the server a noticeable share of a core or memory.
struct QueryLimits {
    std::chrono::milliseconds deadline{500}; // wall-clock time of one query
    std::size_t maxAnswerBytes = 256 * 1024; // all cells of the answer together
    std::size_t maxRows = 1000;
    int maxValueBytes = 64 * 1024; // any one text or blob, also while it is computed
    int maxColumns = 32;
};

class RemoteTable {
  public:
    explicit RemoteTable(std::string path, QueryLimits limits = {});
    ~RemoteTable();
    RemoteTable(const RemoteTable&) = delete;
    RemoteTable& operator=(const RemoteTable&) = delete;

    TableAnswer query(std::string_view sql);

    // Changes whenever a writer commits to the database or the file is replaced; 0 when the
    // file cannot be read. Answers kept under one version stay right while it does not change.
    std::uint64_t dataVersion() const;

  private:
    sqlite3* takeConnection(std::string& error);
    void returnConnection(sqlite3* db);

    std::string m_path;
    QueryLimits m_limits;
    std::mutex m_mutex;
    std::vector<sqlite3*> m_idle;
};

} // namespace ql
