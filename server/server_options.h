#pragma once
// The command line of qingluan-server: serve (the default), set FIELD VALUE, keygen DIR.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ql {

struct ListenAddress {
    std::string host;
    int port = 0; // 0 picks a free port
};

struct ServeOptions {
    ListenAddress listen;
    ListenAddress tlsListen;
    std::string tlsCert;
    std::string tlsKey;
    std::string dataDir = "./server-data";
    unsigned long long seed = 1;
    long long publishDelay = 5;
    std::string signingKey;
    std::string resultsFile;
    int scrambleOffset = 0;
    std::string tokenKey;      // the key file the instances behind one address share; empty: a key of its own
    std::string publicUrl;     // the address written into query answers; empty: each listener's own
    int perAddress = 64;       // open connections per client address
    int memoryBudgetMb = 1024; // for all connections' buffers together
};

struct ServerCommand {
    enum class Kind { Serve, Set, Keygen } kind = Kind::Serve;
    ServeOptions serve;
    std::string field; // set
    std::string value; // set
    std::string dir;   // keygen
};

// "HOST:PORT" ("[::1]:8360" for IPv6); false when it is not one.
bool parseListenAddress(const std::string& text, ListenAddress& address);

// Reads the command line into `command`. nullopt when the server goes on; otherwise the exit
// status, after the help, the version or a wrong call's error line has been written.
std::optional<int> readServerCommand(int argc, const char* const* argv, ServerCommand& command,
                                     std::ostream& out, std::ostream& err);

} // namespace ql
