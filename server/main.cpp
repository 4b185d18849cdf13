// qingluan-server: the maker's server stand-in (draw data page, remote table query page, time
// services, update file, advert pictures and platform pages).

#include "server/demo_content.h"
#include "server/http_service.h"
#include "server/server_options.h"
#include "server/update_signing.h"

#include <filesystem>
#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    ql::ServerCommand command;
    // A returned status means the command line was already answered or refused, and that status is
    // the exit code.
    if (const std::optional<int> status = ql::readServerCommand(argc, argv, command, std::cout, std::cerr))
        return *status;
    switch (command.kind) {
    case ql::ServerCommand::Kind::Serve:
        return ql::runServer(command.serve, std::cout, std::cerr);
    case ql::ServerCommand::Kind::Set: {
        std::error_code ec;
        // A failure to create the folder is not reported here; only the error text of
        // setRemoteField decides the exit code.
        std::filesystem::create_directories(command.serve.dataDir, ec);
        // The demo values create table BZ and row 1 first when either is missing, so set works on
        // a fresh folder.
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
    // Reached only for a kind outside the three handled cases.
    return 1;
}
