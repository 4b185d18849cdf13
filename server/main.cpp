// qingluan-server: the maker's server stand-in (draw data page, remote table query page, time
// services, update file, advert pictures and platform pages).

#include "server/demo_content.h"
#include "server/http_service.h"
#include "server/server_options.h"
#include "server/update_signing.h"

#include <filesystem>
#include <iostream>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: qingluan-server [serve] [--listen HOST:PORT] [--data DIR] [--seed N] [--publish-delay S]\n"
    "                       [--tls-listen HOST:PORT --tls-cert FILE --tls-key FILE] [--signing-key FILE]\n"
    "                       [--results FILE] [--offset O] [--token-key FILE] [--public-url URL]\n"
    "                       [--per-address N] [--memory-budget MB]\n"
    "       qingluan-server set FIELD VALUE [--data DIR]\n"
    "       qingluan-server keygen DIR\n"
    "\n"
    "Several instances behind one reverse proxy:\n"
    "  --token-key FILE   the query page's token key, shared by the instances (at least 32 bytes,\n"
    "                     readable by its owner only; make one with: openssl rand -hex 32);\n"
    "                     without it each instance makes a key of its own at start\n"
    "  --public-url URL   the address clients reach the server at (http://HOST:PORT), written\n"
    "                     into query answers instead of the listener's own address\n"
    "  --per-address N    open connections allowed per client address (default 64); a proxy\n"
    "                     is one address, so keep its connections to an instance below this\n"
    "  --memory-budget MB the memory all connections may hold together (default 1024); each is\n"
    "                     counted at the most it can hold, 144 KB (224 KB with TLS), so\n"
    "                     this also caps the open connections\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    const ql::ServerCommand command = ql::parseServerCommand(std::vector<std::string>(argv + 1, argv + argc));
    if (!command.error.empty()) {
        std::cerr << "error: " << command.error << std::endl;
        return 2;
    }
    switch (command.kind) {
    case ql::ServerCommand::Kind::Serve:
        return ql::runServer(command.serve, std::cout, std::cerr);
    case ql::ServerCommand::Kind::Set: {
        std::error_code ec;
        std::filesystem::create_directories(command.serve.dataDir, ec);
        const std::string error = ql::setRemoteField(ql::remoteDatabasePath(command.serve.dataDir),
                                                     command.field, command.value, ql::demoRemoteValues());
        if (!error.empty()) {
            std::cerr << "error: " << error << std::endl;
            return 1;
        }
        return 0;
    }
    case ql::ServerCommand::Kind::Keygen: {
        const std::string error = ql::writeKeyPair(command.dir);
        if (!error.empty()) {
            std::cerr << "error: " << error << std::endl;
            return 1;
        }
        std::cout << "wrote " << command.dir << "/" << ql::kPrivateKeyFile << ", " << ql::kPublicKeyFile
                  << " and " << ql::kPublicKeyHexFile << '\n';
        return 0;
    }
    }
    return 1;
}
