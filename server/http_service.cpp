/*
 * Turns ServeOptions into a running server and blocks until a stop signal. Start-up runs in a
 * fixed order: data folder, simulated or recorded draws, token key, update file and optional
 * signature, TLS, then the listeners; any failure returns 1 after one error line. The token store,
 * remote table, query page, page cache, update file and routes are locals that the front works
 * through, declared before it so they outlive it. The routes learn their bases only after both
 * listeners are bound, and the front starts after that.
 */
#include "server/http_service.h"

#include "server/data_page_cache.h"
#include "server/demo_content.h"
#include "server/http_front.h"
#include "server/query_page.h"
#include "server/server_routes.h"
#include "server/tls_context.h"
#include "server/update_signing.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <pthread.h>
#include <sstream>
#include <sys/resource.h>

namespace ql {

namespace {

std::string urlHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string readWholeFile(const std::string& path, bool& ok) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    ok = static_cast<bool>(file);
    return text.str();
}

// As many open files as the system lets this process have, and a connection limit below that.
int connectionLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 1000;
    // The soft limit is raised to the hard one, and the second getrlimit reads whatever is in
    // force whether or not setrlimit succeeded.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    // 64 descriptors stay in reserve, so a limit of 4096 gives 4032, and the result is kept
    // between 16 and 100000.
    const long long usable = static_cast<long long>(files.rlim_cur) - 64;
    return static_cast<int>(std::clamp<long long>(usable, 16, 100000));
}

} // namespace

int runServer(const ServeOptions& options, std::ostream& out, std::ostream& err) {
    const auto fail = [&err](const std::string& why) {
        err << "error: " << why << std::endl;
        return 1;
    };
    if (std::string error = prepareDataDir(options.dataDir); !error.empty())
        return fail(error);

    // With no results file the draws are simulated from the seed; otherwise a null result from
    // load means it failed with `error` set.
    std::unique_ptr<DrawSource> draws;
    if (options.resultsFile.empty()) {
        draws = std::make_unique<SimulatedDraws>(options.seed, options.publishDelay);
    } else {
        std::string error;
        draws = RecordedDraws::load(options.resultsFile, options.publishDelay, error);
        if (!draws)
            return fail(error);
    }

    std::string key;
    if (!options.tokenKey.empty()) {
        std::string error;
        key = loadTokenKey(options.tokenKey, error);
        if (key.empty())
            return fail(error);
    } else if ((key = randomTokenKey()).empty()) {
        return fail("the random source failed");
    }
    TokenStore tokens(key);
    RemoteTable table(remoteDatabasePath(options.dataDir));
    QueryPage queryPage(table, tokens, options.scrambleOffset);
    DataPageCache dataPages(*draws);

    UpdateFile update;
    bool ok = false;
    update.bytes = std::make_shared<const std::string>(readWholeFile(updateFilePath(options.dataDir), ok));
    if (!ok)
        return fail("cannot read the update file " + updateFilePath(options.dataDir));
    if (!options.signingKey.empty()) {
        Signature signature = signWithKeyFile(options.signingKey, *update.bytes);
        if (!signature.error.empty())
            return fail(signature.error);
        update.signature = std::make_shared<const std::string>(std::move(signature.bytes));
    }

    // Giving only one of the certificate and the key is refused; with neither, tlsContext stays
    // null and only the plain listener opens.
    const bool tls = !options.tlsCert.empty() || !options.tlsKey.empty();
    if (tls && (options.tlsCert.empty() || options.tlsKey.empty()))
        return fail("--tls-cert and --tls-key go together");
    std::shared_ptr<TlsContext> tlsContext;
    if (tls) {
        std::string error;
        if (!(tlsContext = TlsContext::load(options.tlsCert, options.tlsKey, error)))
            return fail(error);
    }

    // The signals wait for the main thread alone: the front's threads inherit the mask. A client
    // that goes away while it is sent a reply must not end the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    FrontOptions frontOptions;
    frontOptions.perAddress = options.perAddress;
    frontOptions.fileLimit = connectionLimit();
    // The budget is given in megabytes and shifted into bytes: 64 becomes 67108864.
    frontOptions.memoryBudget = static_cast<std::size_t>(options.memoryBudgetMb) << 20;
    ServerRoutes routes(dataPages, queryPage, update, options.dataDir);
    HttpFront front(routes, frontOptions);

    std::string error;
    std::vector<std::string> ownBases;
    // The base is built from the port listen returns, not the one requested; a negative port means
    // the bind failed with `error` set.
    const int httpPort = front.listen(options.listen.host, options.listen.port, nullptr, error);
    if (httpPort < 0)
        return fail(error);
    ownBases.push_back("http://" + urlHost(options.listen.host) + ":" + std::to_string(httpPort));
    if (tls) {
        const int httpsPort = front.listen(options.tlsListen.host, options.tlsListen.port, tlsContext, error);
        if (httpsPort < 0)
            return fail(error);
        ownBases.push_back("https://" + urlHost(options.tlsListen.host) + ":" + std::to_string(httpsPort));
    }
    std::vector<std::string> bases;
    // With a public URL set, every listener's base given to the routes is that URL, while the
    // lines printed below still name the addresses actually bound.
    for (const std::string& base : ownBases)
        bases.push_back(options.publicUrl.empty() ? base : options.publicUrl);
    routes.setBases(std::move(bases));

    front.start();
    for (const std::string& base : ownBases)
        out << "listening on " << base << '\n';
    out.flush();

    int signal = 0;
    // The main thread sleeps here until SIGINT or SIGTERM; the front is stopped before the locals
    // it references are destroyed.
    sigwait(&stopSignals, &signal);
    front.stop();
    std::fprintf(stderr, "stopped\n");
    return 0;
}

} // namespace ql
