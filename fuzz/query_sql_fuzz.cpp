// Random SQL through the query page's table, its authorizer and its bounds: nothing is ever
// written, no answer grows past its bound, no query runs far past its deadline.

#include "server/demo_content.h"
#include "server/remote_table.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// A deadline short enough that queries which loop cost the fuzzer little.
constexpr auto kDeadline = std::chrono::milliseconds(40);
// Compiling is outside the deadline; a few kilobytes of SQL compile in far less than this.
constexpr auto kSlack = std::chrono::milliseconds(400);

// The thread's processor time: unlike the wall clock it does not count the time the machine
// gave to others, and a query that runs past its deadline spends it here.
std::chrono::nanoseconds cpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::string g_path;
std::string g_original;
ql::RemoteTable* g_table = nullptr;
std::uint64_t g_version = 0;
long g_runs = 0;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void fail(const char* why, const std::string& sql) {
    std::fprintf(stderr, "%s: %s\n", why, sql.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ql_fuzz_sql_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    g_path = (dir / "t.sqlite").string();
    if (!ql::ensureRemoteTable(g_path, ql::demoRemoteValues()).empty())
        std::abort();
    g_original = readAll(g_path);
    ql::QueryLimits limits;
    limits.deadline = kDeadline;
    g_table = new ql::RemoteTable(g_path, limits);
    g_version = g_table->dataVersion();
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(g_path).parent_path()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size > 8192)
        return -1;
    const std::string sql(reinterpret_cast<const char*>(data), size);
    const auto start = cpuTime();
    const ql::TableAnswer answer = g_table->query(sql);
    if (cpuTime() - start > kDeadline + kSlack)
        fail("ran past its deadline", sql);

    const ql::QueryLimits bounds;
    if (answer.code != 0 && answer.code != ql::kRefusedSql && answer.code != ql::kFailedSql)
        fail("unexpected code", sql);
    if (answer.code != 0 && !answer.rows.empty())
        fail("rows with a refusal", sql);
    std::size_t bytes = 0;
    for (const auto& row : answer.rows)
        for (const std::string& cell : row)
            bytes += cell.size() + 2;
    if (bytes > bounds.maxAnswerBytes || answer.rows.size() > bounds.maxRows)
        fail("answer over its bound", sql);

    if (g_table->dataVersion() != g_version || (++g_runs % 4096 == 0 && readAll(g_path) != g_original))
        fail("the database changed", sql);
    return 0;
}
