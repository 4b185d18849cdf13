#include "server/remote_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ql {

namespace {

constexpr std::size_t kMaxRows = 1000;
constexpr std::size_t kMaxAnswerBytes = 1 << 20;
// Progress callbacks of 1000 virtual machine steps each before a query is stopped.
constexpr int kStepBudget = 20000;

bool equalNoCase(const char* a, std::string_view b) {
    if (!a || std::strlen(a) != b.size())
        return false;
    return std::equal(b.begin(), b.end(), a, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Functions that only compute on their arguments.
bool harmlessFunction(const char* name) {
    static constexpr std::string_view kAllowed[] = {
        "abs",    "coalesce",     "count",  "ifnull",  "instr",  "length",  "lower", "ltrim",
        "max",    "min",          "nullif", "printf",  "format", "replace", "round", "rtrim",
        "substr", "substring",    "trim",   "typeof",  "upper",  "hex",     "sum",   "total",
        "avg",    "group_concat", "iif",    "unicode", "char",   "quote"};
    return std::any_of(std::begin(kAllowed), std::end(kAllowed),
                       [name](std::string_view allowed) { return equalNoCase(name, allowed); });
}

// Set when the authorizer refused something while the current thread prepared a statement;
// SQLite reports some refusals (functions) as plain errors.
thread_local bool refusedByAuthorizer = false;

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

int stopWhenSpent(void* budget) {
    return --*static_cast<int*>(budget) <= 0 ? 1 : 0;
}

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
    sqlite3_busy_timeout(db, 5000);
    return db;
}

std::string execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return {};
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
    insert += ") VALUES (1, ?1, ?2, ?3, ?4, ?5)";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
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

RemoteTable::~RemoteTable() {
    for (sqlite3* db : m_idle)
        sqlite3_close(db);
}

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
    if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(kMaxAnswerBytes));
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
    refusedByAuthorizer = false;
    const int prepared =
        sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size() + 1), &statement, &tail);
    if (prepared != SQLITE_OK) {
        answer.code = prepared == SQLITE_AUTH || refusedByAuthorizer ? kRefusedSql : kFailedSql;
        answer.reason = sqlite3_errmsg(db);
    } else if (!statement) {
        answer = {kFailedSql, {}, "no statement"};
    } else if (!onlyBlanks(tail)) {
        answer = {kRefusedSql, {}, "more than one statement"};
    } else if (!sqlite3_stmt_readonly(statement)) {
        answer = {kRefusedSql, {}, "not a reading statement"};
    } else {
        int budget = kStepBudget;
        sqlite3_progress_handler(db, 1000, stopWhenSpent, &budget);
        std::size_t bytes = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            std::vector<std::string> row;
            for (int c = 0; c < columns; ++c) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.emplace_back(value ? value : "");
                bytes += row.back().size() + 2;
            }
            answer.rows.push_back(std::move(row));
            if (answer.rows.size() > kMaxRows || bytes > kMaxAnswerBytes) {
                rc = SQLITE_TOOBIG;
                break;
            }
        }
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        if (rc != SQLITE_DONE) {
            answer.code = kFailedSql;
            answer.reason = rc == SQLITE_TOOBIG ? "the answer is too large" : sqlite3_errmsg(db);
            answer.rows.clear();
        }
    }
    sqlite3_finalize(statement);
    returnConnection(db);
    return answer;
}

} // namespace ql
