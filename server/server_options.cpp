/*
 * Builds the server's command line with CLI11. The serving options are registered twice, on the
 * top level and on the "serve" subcommand, and both bind the same ServeOptions, so they work with
 * or without that word. readServerCommand sets build defaults, parses, and picks the command kind
 * from the subcommand that was parsed, falling back to serve. Listen addresses and the public URL
 * are parsed in option callbacks that throw CLI::ValidationError, and whole numbers must pass the
 * digits check before CLI11's range checks.
 */
#include "server/server_options.h"

#include "base/ascii_digit.h"
#include "base/command_line.h"
#include "net/scramble.h"
#include "ql_build_settings.h"

#include <CLI/CLI.hpp>

namespace ql {

namespace {

// The seed's upper bound, eighteen nines, which fits both a signed long long and the unsigned seed
// field.
constexpr long long kMaxSeed = 999999999999999999LL;

// Whole numbers are written with digits only: no sign, no blank, no hexadecimal.
const CLI::Validator kWholeNumber(
    [](const std::string& text) { return isDigitText(text) ? std::string() : "expected a whole number"; },
    "");

// A whole number in [low, high]; false otherwise.
bool readWhole(const std::string& text, long long low, long long high, long long& value) {
    // The 18-character cap keeps the digits below the long long limit, so stoll cannot overflow;
    // "65536" converts but fails a port's range.
    if (!isDigitText(text) || text.size() > 18)
        return false;
    value = std::stoll(text);
    return value >= low && value <= high;
}

// Formats the default shown in help; an IPv6 host prints without the brackets parseListenAddress
// strips.
std::string addressText(const ListenAddress& address) {
    return address.host + ":" + std::to_string(address.port);
}

CLI::Option* addListenOption(CLI::App& app, const std::string& name, ListenAddress& address,
                             const std::string& what) {
    return app
        .add_option_function<std::string>(
            name,
            [name, &address](const std::string& text) {
                // The callback parses straight into the caller's address; on bad text it throws,
                // so CLI11 reports the error under the option's name and the address is left as it
                // was.
                if (!parseListenAddress(text, address))
                    throw CLI::ValidationError(name, "expected HOST:PORT, not '" + text + "'");
            },
            what)
        ->type_name("HOST:PORT")
        ->default_str(addressText(address));
}

// The address clients reach the server at, without trailing "/": http(s)://HOST[:PORT] only.
void readPublicUrl(const std::string& text, std::string& publicUrl) {
    std::string url = text;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    const std::size_t slashes = url.find("//");
    if ((url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) || url.size() <= slashes + 2 ||
        url.find_first_of("/?#", slashes + 2) != std::string::npos)
        throw CLI::ValidationError("--public-url",
                                   "expected http://HOST[:PORT] or https://HOST[:PORT], not '" + text + "'");
    publicUrl = url;
}

// The options of serving; the program takes them with and without the word "serve".
void addServeOptions(CLI::App& app, ServeOptions& serve) {
    // The help default comes from serve.listen as set before this call, so readServerCommand must
    // fill the build defaults first.
    addListenOption(app, "--listen", serve.listen, "The address to listen on (port 0 picks a free port)");
    app.add_option("--data", serve.dataDir,
                   "The folder of the remote-table database, imported results, the update file, advert "
                   "pictures and platform pages; created with demo content when missing")
        ->type_name("DIR")
        ->capture_default_str();
    // kWholeNumber runs before CLI::Range, so "-1" or "+5" is refused with the whole-number
    // message instead of being converted.
    app.add_option("--seed", serve.seed, "The draw simulation's seed")
        ->type_name("N")
        ->check(kWholeNumber)
        ->check(CLI::Range(0LL, kMaxSeed))
        ->capture_default_str();
    app.add_option("--publish-delay", serve.publishDelay, "Seconds between a draw's time and its publication")
        ->type_name("S")
        ->check(kWholeNumber)
        ->check(CLI::Range(0, 86400))
        ->capture_default_str();
    addListenOption(app, "--tls-listen", serve.tlsListen, "The address of time service B over HTTPS");
    app.add_option("--tls-cert", serve.tlsCert,
                   "The certificate of the HTTPS listener (HTTPS is off without it)")
        ->type_name("FILE");
    app.add_option("--tls-key", serve.tlsKey, "The private key of the HTTPS certificate")->type_name("FILE");
    app.add_option("--signing-key", serve.signingKey, "The private key that signs the update file")
        ->type_name("FILE");
    app.add_option("--results", serve.resultsFile,
                   "Serve the real results of FILE instead of simulating draws")
        ->type_name("FILE");
    app.add_option("--offset", serve.scrambleOffset, "The scramble offset of the query page")
        ->type_name("O")
        ->check(kWholeNumber)
        ->check(CLI::Range(kMinScrambleOffset, kMaxScrambleOffset))
        ->capture_default_str();
    app.add_option("--token-key", serve.tokenKey,
                   "The query page's token key, shared by the instances behind one address (at least 32 "
                   "bytes, readable by its owner only; make one with: openssl rand -hex 32); without it "
                   "each instance makes a key of its own at start")
        ->type_name("FILE");
    app.add_option_function<std::string>(
           "--public-url", [&serve](const std::string& text) { readPublicUrl(text, serve.publicUrl); },
           "The address clients reach the server at, written into query answers instead of the "
           "listener's own address")
        ->type_name("URL");
    app.add_option("--per-address", serve.perAddress,
                   "Open connections allowed per client address; a proxy is one address, so keep its "
                   "connections to an instance below this")
        ->type_name("N")
        ->check(kWholeNumber)
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    // The lower bound of 16 keeps room for at least some connections at the per-connection size
    // the help text gives.
    app.add_option("--memory-budget", serve.memoryBudgetMb,
                   "The megabytes all connections may hold together; each is counted at the most it can "
                   "hold, 144 KB (224 KB with TLS), so this also caps the open connections")
        ->type_name("MB")
        ->check(kWholeNumber)
        ->check(CLI::Range(16, 1048576))
        ->capture_default_str();
}

} // namespace

// Splits at the last colon, so "[::1]:8360" gives host "::1" and port 8360, and an unbracketed
// "::1:80" gives host "::1" and port 80. An empty host is refused, and the address is written only
// when the port reads as 0 to 65535.
bool parseListenAddress(const std::string& text, ListenAddress& address) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string host = text.substr(0, colon);
    // host is not empty here because colon is above 0; a bracketed host needs at least one
    // character inside.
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

std::optional<int> readServerCommand(int argc, const char* const* argv, ServerCommand& command,
                                     std::ostream& out, std::ostream& err) {
    ServeOptions& serve = command.serve;
    // Build defaults are set before the options are added, since addListenOption reads them for
    // the help text and omitted options keep them.
    serve.listen = {std::string(build::kServerHost), build::kServerPort};
    serve.tlsListen = {std::string(build::kServerHost), build::kTlsPort};
    serve.scrambleOffset = build::kDefaultScrambleOffset;

    CLI::App app("The server side of the system: the draw data page, the remote-table query page, the "
                 "time services, the update file, advert pictures and platform pages. Without a "
                 "subcommand it serves.",
                 "qingluan-server");
    // At most one subcommand; with none the program serves.
    app.require_subcommand(0, 1);
    addServeOptions(app, serve);

    CLI::App* serveCommand = app.add_subcommand(
        "serve", "Serve until SIGINT or SIGTERM (what the program does without a subcommand)");
    addServeOptions(*serveCommand, serve);

    CLI::App* setCommand = app.add_subcommand("set", "Write one field of the remote table's row id 1");
    setCommand->add_option("FIELD", command.field, "A column name such as 版本号")->required();
    setCommand->add_option("VALUE", command.value, "The field's new text")->required();
    // set binds the same serve.dataDir as serving, so --data means the same folder for both.
    setCommand->add_option("--data", serve.dataDir, "The server's data folder")
        ->type_name("DIR")
        ->capture_default_str();

    CLI::App* keygenCommand = app.add_subcommand(
        "keygen", "Write a fresh Ed25519 key pair (private and public key files) into DIR");
    keygenCommand->add_option("DIR", command.dir, "The folder to write the key files into")->required();

    finishCommandLine(app, "qingluan-server " + std::string(build::kVersionText));
    // A status means help, the version or an error was written, and the caller exits with it.
    if (const std::optional<int> status = parseCommandLine(app, argc, argv, out, err))
        return status;
    // Only set and keygen are checked; a top-level call and "serve" both give Serve.
    command.kind = setCommand->parsed()      ? ServerCommand::Kind::Set
                   : keygenCommand->parsed() ? ServerCommand::Kind::Keygen
                                             : ServerCommand::Kind::Serve;
    return std::nullopt;
}

} // namespace ql
