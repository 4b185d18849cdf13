#include "server/server_options.h"

#include "net/scramble.h"
#include "ql_build_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace ql {

namespace {

// A whole number in [low, high]; false otherwise.
bool readWhole(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        text.size() > 18)
        return false;
    value = std::stoll(text);
    return value >= low && value <= high;
}

} // namespace

bool parseListenAddress(const std::string& text, ListenAddress& address) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.back() != ']' || host.size() < 3)
            return false;
        host = host.substr(1, host.size() - 2);
    }
    long long port = 0;
    if (!readWhole(text.substr(colon + 1), 0, 65535, port))
        return false;
    address = {host, static_cast<int>(port)};
    return true;
}

ServerCommand parseServerCommand(const std::vector<std::string>& arguments) {
    ServerCommand command;
    ServeOptions& serve = command.serve;
    serve.listen = {std::string(build::kServerHost), build::kServerPort};
    serve.tlsListen = {std::string(build::kServerHost), build::kTlsPort};
    serve.scrambleOffset = build::kDefaultScrambleOffset;

    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument.rfind("--", 0) != 0) {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            command.error = argument + " needs a value";
            return command;
        }
        const std::string& value = arguments[++i];
        long long number = 0;
        const auto fail = [&](const std::string& why) {
            command.error = argument + ": " + why;
            return command;
        };
        if (argument == "--listen") {
            if (!parseListenAddress(value, serve.listen))
                return fail("expected HOST:PORT");
        } else if (argument == "--tls-listen") {
            if (!parseListenAddress(value, serve.tlsListen))
                return fail("expected HOST:PORT");
        } else if (argument == "--tls-cert") {
            serve.tlsCert = value;
        } else if (argument == "--tls-key") {
            serve.tlsKey = value;
        } else if (argument == "--data") {
            serve.dataDir = value;
        } else if (argument == "--seed") {
            if (!readWhole(value, 0, 999999999999999999LL, number))
                return fail("expected a whole number");
            serve.seed = static_cast<unsigned long long>(number);
        } else if (argument == "--publish-delay") {
            if (!readWhole(value, 0, 86400, number))
                return fail("expected whole seconds from 0 to 86400");
            serve.publishDelay = number;
        } else if (argument == "--signing-key") {
            serve.signingKey = value;
        } else if (argument == "--results") {
            serve.resultsFile = value;
        } else if (argument == "--token-key") {
            serve.tokenKey = value;
        } else if (argument == "--public-url") {
            std::string url = value;
            while (!url.empty() && url.back() == '/')
                url.pop_back();
            if ((url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) ||
                url.find_first_of("/?#", url.find("//") + 2) != std::string::npos ||
                url.size() <= url.find("//") + 2)
                return fail("expected http://HOST[:PORT] or https://HOST[:PORT]");
            serve.publicUrl = url;
        } else if (argument == "--per-address") {
            if (!readWhole(value, 1, 100000, number))
                return fail("expected a whole number from 1 to 100000");
            serve.perAddress = static_cast<int>(number);
        } else if (argument == "--memory-budget") {
            if (!readWhole(value, 16, 1048576, number))
                return fail("expected megabytes from 16 to 1048576");
            serve.memoryBudgetMb = static_cast<int>(number);
        } else if (argument == "--offset") {
            if (!readWhole(value, kMinScrambleOffset, kMaxScrambleOffset, number))
                return fail("expected a whole number from 100 to 600");
            serve.scrambleOffset = static_cast<int>(number);
        } else {
            command.error = "unknown option " + argument;
            return command;
        }
    }

    const std::string verb = positional.empty() ? "serve" : positional.front();
    const std::size_t count = positional.empty() ? 0 : positional.size() - 1;
    if (verb == "serve") {
        if (count > 0)
            command.error = "serve takes no arguments";
    } else if (verb == "set") {
        command.kind = ServerCommand::Kind::Set;
        if (count != 2)
            command.error = "usage: qingluan-server set FIELD VALUE [--data DIR]";
        else {
            command.field = positional[1];
            command.value = positional[2];
        }
    } else if (verb == "keygen") {
        command.kind = ServerCommand::Kind::Keygen;
        if (count != 1)
            command.error = "usage: qingluan-server keygen DIR";
        else
            command.dir = positional[1];
    } else {
        command.error = "unknown command " + verb + " (serve, set or keygen)";
    }
    return command;
}

} // namespace ql
