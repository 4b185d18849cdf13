// The request path without sockets: bytes as a connection receives them, in pieces, through the
// request reader and on to the server's routes and their replies. Every request read keeps its
// bounds, every reply its head, and a refusal ends the connection's reading.

#include "fuzz_require.h"
#include "server/data_page_cache.h"
#include "server/demo_content.h"
#include "server/query_page.h"
#include "server/request_reader.h"
#include "server/server_routes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using ql::fuzz::require;

// A deadline short enough that queries which loop cost the fuzzer little.
constexpr auto kDeadline = std::chrono::milliseconds(40);
// Caps the requests handled per input, so a long run of pipelined requests stays short.
constexpr std::size_t kMaxRequests = 64;

std::string g_dir;
ql::ServerRoutes* g_routes = nullptr;
const ql::HttpLimits g_limits;

// Every reply must have a status from 200 to 599, a head ending in a blank line, a Content-Length
// equal to its body size, and never both a body and a file. The fixed date keeps the head the same
// from run to run.
void checkReply(const ql::HttpReply& reply, bool keepAlive, int minorVersion) {
    require(reply.status >= 200 && reply.status < 600);
    const std::string head = ql::replyHead(reply, keepAlive, minorVersion, "Sun, 13 Dec 2026 12:00:00 GMT");
    require(head.size() > 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0);
    require(head.find("Content-Length: " + std::to_string(reply.bodySize()) + "\r\n") != std::string::npos);
    require(!(reply.body && reply.file));
}

} // namespace

// Runs once per process. The data folder is named after the process ID and removed at exit. The
// objects are static, so they stay alive across every run that uses g_routes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir =
        (std::filesystem::temp_directory_path() / ("ql_fuzz_request_" + std::to_string(getpid()))).string();
    if (!ql::prepareDataDir(g_dir).empty())
        std::abort();
    std::atexit([] { std::filesystem::remove_all(g_dir); });
    static ql::SimulatedDraws draws(1, 5);
    static ql::DataPageCache pages(draws);
    static ql::TokenStore tokens(std::string(32, 'k'));
    ql::QueryLimits limits;
    limits.deadline = kDeadline;
    static ql::RemoteTable table(ql::remoteDatabasePath(g_dir), limits);
    static ql::QueryPage queryPage(table, tokens, 357);
    // The update file's bytes are read once from the prepared folder and handed to the routes as a
    // shared string.
    std::ifstream in(ql::updateFilePath(g_dir), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ql::UpdateFile update;
    update.bytes = std::make_shared<const std::string>(bytes.str());
    g_routes = new ql::ServerRoutes(pages, queryPage, update, g_dir);
    g_routes->setBases({"http://127.0.0.1:8360"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 1 || size > 200000)
        return -1;
    // The first byte sets the size of the pieces the bytes arrive in.
    const std::size_t piece = 1 + data[0] % 64 * (data[0] >= 128 ? 256 : 1);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    ql::RequestReader reader(g_limits);
    std::size_t requests = 0;
    for (std::size_t at = 0; at < bytes.size() && requests < kMaxRequests; at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        // The reader must offer exactly the space asked for. The piece is then copied in and
        // reported with received().
        const std::span<char> room = reader.room(part.size());
        require(room.size() == part.size());
        std::copy(part.begin(), part.end(), room.begin());
        reader.received(part.size());
        // Drains every request already complete in the buffered bytes before the next piece
        // arrives.
        for (bool reading = true; reading && requests < kMaxRequests;) {
            switch (reader.advance()) {
            case ql::RequestReader::Step::NeedMore:
                reading = false;
                break;
            case ql::RequestReader::Step::Continue:
                break;
            case ql::RequestReader::Step::Refused: {
                const ql::RequestReader::Refusal& refusal = reader.refusal();
                require(refusal.status >= 400 && refusal.status < 600);
                // A refusal must stay in place on the next advance, which is what ends this
                // connection's reading. The refusal's reply is then checked as a closing HTTP/1.1
                // reply.
                require(reader.advance() == ql::RequestReader::Step::Refused);
                checkReply(g_routes->refusal(refusal.status, refusal.path), false, 1);
                return 0;
            }
            case ql::RequestReader::Step::Done: {
                ++requests;
                const ql::IncomingRequest& request = reader.request();
                // Each request read must keep its bounds: a method, a path beginning with "/" and
                // without NUL bytes, and body and header counts within the limits.
                require(!request.method.empty() && !request.path.empty() && request.path.front() == '/');
                require(request.path.find('\0') == std::string::npos);
                require(request.body.size() <= g_limits.maxBodyBytes);
                require(request.headers.size() <= g_limits.maxHeaders);
                // When answer() gives no reply, work() must supply one, so every request read is
                // answered and checked.
                std::optional<ql::HttpReply> reply = g_routes->answer(request, 0);
                if (!reply)
                    reply = g_routes->work(request, 0);
                checkReply(*reply, request.keepAlive, request.minorVersion);
                break;
            }
            }
        }
    }
    return 0;
}
