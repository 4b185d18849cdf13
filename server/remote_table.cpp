/*
 * Keeps table BZ in a SQLite file and runs the query page's SQL against it under tight bounds. The
 * writer functions open a read-write connection, create the table and row 1 from the demo values,
 * and bind every value. RemoteTable pools read-only connections: takeConnection reuses an idle one
 * or opens and configures a new one, and query prepares one statement, refuses what the authorizer
 * denied or what writes, and steps it under a deadline and size bounds before returnConnection
 * puts the connection back. dataVersion reads the file header so callers can tell when kept
 * answers are stale.
 */
#include "server/remote_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {

namespace {

// SQLite's heap in the whole process: past the soft limit it gives back cache, past the hard
// one an allocation fails and the query with it.
constexpr long long kSoftHeapLimit = 8LL << 20;
constexpr long long kHardHeapLimit = 32LL << 20;
// Virtual machine steps between two looks at the clock.
constexpr int kStepsPerCheck = 100;

// Compares ignoring ASCII case; a null pointer or a different length never matches.
bool equalNoCase(const char* a, std::string_view b) {
    if (!a || std::strlen(a) != b.size())
        return false;
    return std::equal(b.begin(), b.end(), a, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Functions whose work and result grow no faster than their arguments. Left out: everything
// that builds a value larger than its input (printf, format, replace, zeroblob, randomblob,
// group_concat, char, hex, quote) or whose one call can take quadratic time, which no step
// count sees (instr, like, glob, trim with a character set).
bool harmlessFunction(const char* name) {
    // Matching ignores case, so "COUNT" is allowed like "count".
    static constexpr std::string_view kAllowed[] = {
        "abs",    "avg",   "coalesce", "count",     "ifnull", "iif",   "length", "lower",   "max",  "min",
        "nullif", "round", "substr",   "substring", "sum",    "total", "typeof", "unicode", "upper"};
    return std::any_of(std::begin(kAllowed), std::end(kAllowed),
                       [name](std::string_view allowed) { return equalNoCase(name, allowed); });
}

// Set when the authorizer refused something while the current thread prepared a statement;
// SQLite reports some refusals (functions) as plain errors.
thread_local bool refusedByAuthorizer = false;

// Records any denial in the thread's flag, which only query resets, so one refusal during a
// prepare keeps it set.
int allowed(bool allow) {
    refusedByAuthorizer = refusedByAuthorizer || !allow;
    return allow ? SQLITE_OK : SQLITE_DENY;
}

int authorize(void*, int action, const char* first, const char* second, const char* database, const char*) {
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        return allowed(equalNoCase(first, "BZ") && equalNoCase(database, "main"));
    case SQLITE_FUNCTION:
        return allowed(harmlessFunction(second));
    default:
        return allowed(false);
    }
}

// A nonzero return makes SQLite abandon the statement, and sqlite3_step then reports
// SQLITE_INTERRUPT; `deadline` points at a time_point owned by query.
int stopAtDeadline(void* deadline) {
    return std::chrono::steady_clock::now() >= *static_cast<std::chrono::steady_clock::time_point*>(deadline)
               ? 1
               : 0;
}

// A null or all-whitespace tail counts as blank: "SELECT 1; " passes, while "SELECT 1; SELECT 2"
// does not.
bool onlyBlanks(const char* text) {
    for (; text && *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

// A read-write connection for the writer; null with `error` set on failure.
sqlite3* openForWriting(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = "cannot open the database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 5000 ms for other connections to let go of a lock before a write fails as busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

std::string execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return {};
    // An error without a message still yields a non-empty text, so callers can test for emptiness.
    std::string error = message ? message : "unknown error";
    sqlite3_free(message);
    return error;
}

std::string ensureTable(sqlite3* db, const RemoteValues& demo) {
    std::string create = "CREATE TABLE IF NOT EXISTS BZ (id INTEGER PRIMARY KEY";
    for (const std::string_view field : kRemoteFields)
        create += ", \"" + std::string(field) + "\" TEXT NOT NULL DEFAULT ''";
    create += ")";
    if (std::string error = execute(db, create.c_str()); !error.empty())
        return error;
    std::string insert = "INSERT OR IGNORE INTO BZ (id";
    for (const std::string_view field : kRemoteFields)
        insert += ", \"" + std::string(field) + "\"";
    // The five placeholders match the five fields; INSERT OR IGNORE leaves an existing row 1
    // untouched, so the demo values never overwrite edited ones.
    insert += ") VALUES (1, ?1, ?2, ?3, ?4, ?5)";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    // SQLITE_TRANSIENT makes SQLite copy each value before the bind returns.
    for (std::size_t i = 0; i < demo.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), demo[i].data(),
                          static_cast<int>(demo[i].size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(db));
}

} // namespace

std::string ensureRemoteTable(const std::string& path, const RemoteValues& demo) {
    std::string error;
    sqlite3* db = openForWriting(path, error);
    if (!db)
        return error;
    error = ensureTable(db, demo);
    sqlite3_close(db);
    return error.empty() ? error : "cannot prepare table BZ in " + path + ": " + error;
}

std::string setRemoteField(const std::string& path, std::string_view field, std::string_view value,
                           const RemoteValues& demo) {
    // An unknown field is refused with the list of known names before any database is opened, so
    // only a fixed name is ever pasted into SQL text.
    if (std::find(kRemoteFields.begin(), kRemoteFields.end(), field) == kRemoteFields.end()) {
        std::string known;
        for (const std::string_view name : kRemoteFields)
            known += (known.empty() ? "" : ", ") + std::string(name);
        return "unknown field '" + std::string(field) + "' (one of " + known + ")";
    }
    std::string error;
    sqlite3* db = openForWriting(path, error);
    if (!db)
        return error;
    error = ensureTable(db, demo);
    if (error.empty()) {
        // The column name comes from the fixed list above; the value is bound.
        const std::string update = "UPDATE BZ SET \"" + std::string(field) + "\" = ?1 WHERE id = 1";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, update.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) != SQLITE_DONE)
                error = sqlite3_errmsg(db);
        } else {
            error = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return error.empty() ? error : "cannot write " + std::string(field) + " in " + path + ": " + error;
}

// SQLite's heap limits apply to the whole process, so they are set once, by the first RemoteTable
// built.
RemoteTable::RemoteTable(std::string path, QueryLimits limits) : m_path(std::move(path)), m_limits(limits) {
    static std::once_flag heapLimits;
    std::call_once(heapLimits, [] {
        sqlite3_soft_heap_limit64(kSoftHeapLimit);
        sqlite3_hard_heap_limit64(kHardHeapLimit);
    });
}

std::uint64_t RemoteTable::dataVersion() const {
    // The file change counter of the database header, which every commit in rollback-journal
    // mode raises, and the inode in case the file is replaced.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info {};
    unsigned char counter[4] = {};
    // The header's file change counter is a 4-byte big-endian number at offset 24; a failed fstat
    // or a short read gives 0.
    const bool ok = ::fstat(fd, &info) == 0 && ::pread(fd, counter, sizeof counter, 24) == sizeof counter;
    ::close(fd);
    if (!ok)
        return 0;
    const std::uint64_t changes =
        (std::uint64_t{counter[0]} << 24) | (counter[1] << 16) | (counter[2] << 8) | counter[3];
    // Bit 63 is always set, so a readable file never yields the 0 that the query page treats as no
    // caching; inode 5 and counter 3 give (5 << 32) ^ 3 ^ (1 << 63).
    return (static_cast<std::uint64_t>(info.st_ino) << 32) ^ changes ^ (1ULL << 63);
}

// Only idle connections are closed; one taken by a running query is not in the list.
RemoteTable::~RemoteTable() {
    for (sqlite3* db : m_idle)
        sqlite3_close(db);
}

// Idle connections are reused last in, first out under the mutex; opening a new one happens
// outside it.
sqlite3* RemoteTable::takeConnection(std::string& error) {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            sqlite3* db = m_idle.back();
            m_idle.pop_back();
            return db;
        }
    }
    sqlite3* db = nullptr;
    // Without SQLite's own mutex a connection relies on the pool handing it to one query at a time
    // between take and return.
    if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    // A reader waits at most 200 ms for a lock held by the writer.
    sqlite3_busy_timeout(db, 200);
    // Small caches, and sorts in memory where the heap limit bounds them, before the authorizer
    // refuses every pragma.
    sqlite3_exec(db, "PRAGMA cache_size=-512; PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    // Per connection: no attached databases, values of at most maxValueBytes, SQL of at most 64
    // KiB, at most maxColumns columns, expression depth 100, 16 compound terms and 50000 virtual
    // machine instructions.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, m_limits.maxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 65536);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, m_limits.maxColumns);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 16);
    sqlite3_limit(db, SQLITE_LIMIT_VDBE_OP, 50000);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 64);
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 16);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, 0);
    // Installed last, so the authorizer governs only the statements query prepares.
    sqlite3_set_authorizer(db, authorize, nullptr);
    return db;
}

void RemoteTable::returnConnection(sqlite3* db) {
    const std::lock_guard lock(m_mutex);
    m_idle.push_back(db);
}

TableAnswer RemoteTable::query(std::string_view sql) {
    std::string error;
    sqlite3* db = takeConnection(error);
    if (!db)
        return {kServerFault, {}, "cannot open the database: " + error};
    TableAnswer answer;
    sqlite3_stmt* statement = nullptr;
    const std::string text(sql);
    const char* tail = nullptr;
    // Reset before each prepare, so a denial from an earlier query on this thread does not carry
    // over.
    refusedByAuthorizer = false;
    const int prepared =
        sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size() + 1), &statement, &tail);
    if (prepared != SQLITE_OK) {
        // Either sign of a denial makes it kRefusedSql; any other compile error is kFailedSql.
        answer.code = prepared == SQLITE_AUTH || refusedByAuthorizer ? kRefusedSql : kFailedSql;
        answer.reason = sqlite3_errmsg(db);
    } else if (!statement) {
        answer = {kFailedSql, {}, "no statement"};
    } else if (!onlyBlanks(tail)) {
        answer = {kRefusedSql, {}, "more than one statement"};
    } else if (!sqlite3_stmt_readonly(statement)) {
        answer = {kRefusedSql, {}, "not a reading statement"};
    } else {
        auto deadline = std::chrono::steady_clock::now() + m_limits.deadline;
        // The handler points at the local deadline and is removed below before the connection goes
        // back to the pool, where a later query would otherwise reach a dangling pointer.
        sqlite3_progress_handler(db, kStepsPerCheck, stopAtDeadline, &deadline);
        // Each cell is counted before it is kept, so the answer never grows past its bound.
        std::size_t bytes = 0;
        bool overBound = false;
        int rc = SQLITE_ROW;
        // rc is tested before stepping again, so once a step returns DONE, an error or an
        // interrupt the loop ends without another step.
        while (rc == SQLITE_ROW && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
            // With maxRows 1000, fetching a 1001st row marks the answer too large.
            if (answer.rows.size() >= m_limits.maxRows) {
                overBound = true;
                break;
            }
            const int columns = sqlite3_column_count(statement);
            std::vector<std::string> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                // Each cell counts its bytes plus 2, so three 10-byte cells count 36 toward
                // maxAnswerBytes.
                bytes += size + 2;
                if (bytes > m_limits.maxAnswerBytes) {
                    overBound = true;
                    break;
                }
                // A NULL cell is kept as an empty string.
                row.emplace_back(value ? std::string(value, size) : std::string());
            }
            if (overBound)
                break;
            answer.rows.push_back(std::move(row));
        }
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        // Any failure discards the rows read so far and frees their memory, so an answer carries
        // rows only with code 0.
        if (overBound || rc != SQLITE_DONE) {
            answer.code = kFailedSql;
            answer.reason = overBound                ? "the answer is too large"
                            : rc == SQLITE_INTERRUPT ? "the query ran past its deadline"
                                                     : sqlite3_errmsg(db);
            answer.rows.clear();
            answer.rows.shrink_to_fit();
        }
    }
    sqlite3_finalize(statement);
    // The connection goes back to the pool on every path once it was taken.
    returnConnection(db);
    return answer;
}

} // namespace ql
