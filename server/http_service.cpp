#include "server/http_service.h"

#include "base/time_text.h"
#include "ql_build_settings.h"
#include "server/data_page.h"
#include "server/demo_content.h"
#include "server/query_page.h"
#include "server/time_service.h"
#include "server/update_signing.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pthread.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace ql {

namespace {

constexpr std::size_t kMaxPayload = 64 * 1024;
constexpr int kWorkerThreads = 32;

struct UpdateFile {
    std::string bytes;
    std::string signature; // empty when the server has no signing key
};

struct Services {
    std::unique_ptr<DrawSource> draws;
    std::unique_ptr<RemoteTable> table;
    TokenStore tokens;
    std::unique_ptr<QueryPage> queryPage;
    UpdateFile update;
};

thread_local std::chrono::steady_clock::time_point requestStart;

std::string urlHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string errorText(int status) {
    switch (status) {
    case 404:
        return "error: no such page\n";
    case 405:
        return "error: method not allowed\n";
    case 413:
        return "error: request too large\n";
    case 414:
        return "error: address too long\n";
    default:
        return "error: bad request (" + std::to_string(status) + ")\n";
    }
}

void reply(httplib::Response& res, const PageReply& page) {
    res.status = page.status;
    res.set_content(page.body, page.contentType.c_str());
}

long long civilNow() {
    return toEpochSeconds(localNow());
}

// The listener's routes; `base` is its own address ("http://127.0.0.1:8360").
void addRoutes(httplib::Server& server, Services& services, const std::string& dataDir,
               const std::string& base) {
    server.set_payload_max_length(kMaxPayload);
    server.set_tcp_nodelay(true);

    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // One line per request; the query string and the body (token, SQL) are never written.
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart)
                .count();
        std::fprintf(stderr, "%s %s %d %zu %.2fms\n", req.method.c_str(), req.path.c_str(), res.status,
                     res.body.size(), ms);
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            if (req.path == build::kQueryPagePath)
                res.set_content(std::to_string(kMalformedRequest), "text/plain; charset=GBK");
            else if (req.path == build::kDataPagePath)
                res.set_content("$$", "text/plain; charset=GBK");
            else
                res.set_content(errorText(res.status), "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("error: internal server error\n", "text/plain; charset=utf-8");
    });

    server.Get(std::string(build::kDataPagePath), [&services](const httplib::Request& req,
                                                              httplib::Response& res) {
        reply(res, dataPage(*services.draws, req.get_param_value("c"), req.get_param_value("j"), civilNow()));
    });
    server.Get(std::string(build::kQueryPagePath),
               [&services](const httplib::Request& req, httplib::Response& res) {
                   reply(res, services.queryPage->get(req.get_param_value("a")).reply);
               });
    server.Post(std::string(build::kQueryPagePath),
                [&services, base](const httplib::Request& req, httplib::Response& res) {
                    // The form keys, whether or not the client named the content type.
                    httplib::Params params = req.params;
                    if (!req.has_param("m"))
                        httplib::detail::parse_query_text(req.body, params);
                    const auto value = [&params](const char* key) {
                        const auto it = params.find(key);
                        return it == params.end() ? std::string() : it->second;
                    };
                    reply(res, services.queryPage->post(value("a"), value("m"), base).reply);
                });
    server.Get("/getSysTime.do", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(timeServiceAReply(localNow()), "application/json");
    });
    server.Get("/client.action", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(timeServiceBReply(localNow()), "application/json");
    });
    server.Get(std::string(build::kUpdatePath), [&services](const httplib::Request&, httplib::Response& res) {
        res.set_content(services.update.bytes, "application/octet-stream");
    });
    server.Get(std::string(build::kUpdatePath) + "\\.sig",
               [&services](const httplib::Request&, httplib::Response& res) {
                   if (services.update.signature.empty()) {
                       res.status = 404;
                       res.set_content("error: the update file is not signed\n", "text/plain; charset=utf-8");
                       return;
                   }
                   res.set_content(services.update.signature, "application/octet-stream");
               });
    server.set_mount_point("/ql/ad", (std::filesystem::path(dataDir) / "ad").string());
    server.set_mount_point("/ql/platform", (std::filesystem::path(dataDir) / "platform").string());
}

std::string readWholeFile(const std::string& path, bool& ok) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    ok = static_cast<bool>(file);
    return text.str();
}

// Binds the server; the real port, or -1.
int bindListener(httplib::Server& server, const ListenAddress& address) {
    // The library's default adds SO_REUSEPORT, which would let a second server share the port.
    server.set_socket_options([](int sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (address.port == 0)
        return server.bind_to_any_port(address.host);
    return server.bind_to_port(address.host, address.port) ? address.port : -1;
}

} // namespace

int runServer(const ServeOptions& options, std::ostream& out, std::ostream& err) {
    const auto fail = [&err](const std::string& why) {
        err << "error: " << why << std::endl;
        return 1;
    };
    if (std::string error = prepareDataDir(options.dataDir); !error.empty())
        return fail(error);

    Services services;
    if (options.resultsFile.empty()) {
        services.draws = std::make_unique<SimulatedDraws>(options.seed, options.publishDelay);
    } else {
        std::string error;
        services.draws = RecordedDraws::load(options.resultsFile, options.publishDelay, error);
        if (!services.draws)
            return fail(error);
    }
    services.table = std::make_unique<RemoteTable>(remoteDatabasePath(options.dataDir));
    services.queryPage =
        std::make_unique<QueryPage>(*services.table, services.tokens, options.scrambleOffset);

    bool ok = false;
    services.update.bytes = readWholeFile(updateFilePath(options.dataDir), ok);
    if (!ok)
        return fail("cannot read the update file " + updateFilePath(options.dataDir));
    if (!options.signingKey.empty()) {
        Signature signature = signWithKeyFile(options.signingKey, services.update.bytes);
        if (!signature.error.empty())
            return fail(signature.error);
        services.update.signature = std::move(signature.bytes);
    }

    const bool tls = !options.tlsCert.empty() || !options.tlsKey.empty();
    if (tls && (options.tlsCert.empty() || options.tlsKey.empty()))
        return fail("--tls-cert and --tls-key go together");

    // The signals wait for the main thread alone; the listener threads inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server http;
    const int httpPort = bindListener(http, options.listen);
    if (httpPort < 0)
        return fail("cannot listen on " + options.listen.host + ":" + std::to_string(options.listen.port));
    const std::string httpBase = "http://" + urlHost(options.listen.host) + ":" + std::to_string(httpPort);
    addRoutes(http, services, options.dataDir, httpBase);

    std::unique_ptr<httplib::SSLServer> https;
    std::string httpsBase;
    if (tls) {
        https = std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
        if (!https->is_valid())
            return fail("cannot load the certificate " + options.tlsCert + " and key " + options.tlsKey);
        const int httpsPort = bindListener(*https, options.tlsListen);
        if (httpsPort < 0)
            return fail("cannot listen on " + options.tlsListen.host + ":" +
                        std::to_string(options.tlsListen.port));
        httpsBase = "https://" + urlHost(options.tlsListen.host) + ":" + std::to_string(httpsPort);
        addRoutes(*https, services, options.dataDir, httpsBase);
    }

    std::atomic<bool> listenerEnded{false};
    const auto serve = [&listenerEnded](httplib::Server& server) {
        server.listen_after_bind();
        listenerEnded = true;
        kill(getpid(), SIGTERM); // a listener that ends on its own stops the server
    };
    std::thread httpThread(serve, std::ref(http));
    std::thread httpsThread;
    if (https)
        httpsThread = std::thread(serve, std::ref(*https));

    // stop() only reaches a listener that runs: wait for both before saying we are ready, so a stop
    // signal right after start-up cannot leave a listener blocked in accept.
    while ((!http.is_running() || (https && !https->is_running())) && !listenerEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    out << "listening on " << httpBase << '\n';
    if (https)
        out << "listening on " << httpsBase << '\n';
    out.flush();

    int signal = 0;
    sigwait(&stopSignals, &signal);
    http.stop();
    if (https)
        https->stop();
    httpThread.join();
    if (httpsThread.joinable())
        httpsThread.join();
    std::fprintf(stderr, "stopped\n");
    return 0;
}

} // namespace ql
