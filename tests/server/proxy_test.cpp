// Two instances behind nginx with deploy/nginx.conf, started on loopback: the program's own
// network client fetches the data page and runs both settings queries through the proxy, whose
// round robin sends a query's token request and its POST to different instances.

#include "server_process.h"

#include "draw/data_page_request.h"
#include "net/plain_read.h"
#include "net/remote_query.h"
#include "ql_build_settings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ql::test {
namespace {

std::string findNginx() {
    for (const char* path : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}

// A port that was free a moment ago.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// nginx in the foreground on a configuration of its own folder; stopped with the object.
class Nginx {
  public:
    Nginx(const std::string& binary, const std::string& dir, int port) {
        const std::vector<std::string> arguments = {
            binary, "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log"};
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // Its own log file only: nothing of it may hold the test runner's output open.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                             fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        if (posix_spawn(&m_pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Ready once the port takes connections.
        for (int i = 0; i < 100 && m_pid > 0 && !m_ready; ++i) {
            RawConnection probe(port);
            m_ready = probe.connected();
            if (!m_ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Nginx() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool ready() const { return m_ready; }

  private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

TEST(ServerBehindNginx, TheProgramsClientWorksThroughTwoInstances) {
    const std::string nginx = findNginx();
    ASSERT_FALSE(nginx.empty()) << "nginx is not installed: run tools/setup-deps.sh";
    const std::string dir = temporaryFolder("proxy");
    const std::string key = dir + "/token.key";
    std::ofstream(key) << std::string(64, 'c') << "\n";
    ::chmod(key.c_str(), 0600);

    const int proxyPort = freePort();
    const std::string proxy = "http://127.0.0.1:" + std::to_string(proxyPort);
    ServerProcess a(
        {"--listen", "127.0.0.1:0", "--data", dir + "/a", "--token-key", key, "--public-url", proxy});
    ServerProcess b(
        {"--listen", "127.0.0.1:0", "--data", dir + "/b", "--token-key", key, "--public-url", proxy});
    ASSERT_TRUE(a.started() && b.started());

    // The shipped configuration with this test's ports, inside a main configuration of its own.
    std::ifstream shipped(QL_DEPLOY_NGINX_CONF);
    std::stringstream text;
    text << shipped.rdbuf();
    std::string site = replaceAll(text.str(), "127.0.0.1:8371", "127.0.0.1:" + std::to_string(a.port()));
    site = replaceAll(site, "127.0.0.1:8372", "127.0.0.1:" + std::to_string(b.port()));
    site = replaceAll(site, "127.0.0.1:8360", "127.0.0.1:" + std::to_string(proxyPort));
    ASSERT_NE(site.find(std::to_string(a.port())), std::string::npos);
    std::ofstream(dir + "/site.conf") << site;
    std::ofstream(dir + "/nginx.conf")
        << "daemon off;\nmaster_process on;\nworker_processes 1;\npid " << dir << "/nginx.pid;\n"
        << (geteuid() == 0 ? "user root;\n" : "")
        << "events { worker_connections 512; }\n"
           "http {\n  access_log off;\n  client_body_temp_path "
        << dir << "/body;\n  proxy_temp_path " << dir << "/proxy;\n  fastcgi_temp_path " << dir
        << "/fastcgi;\n  uwsgi_temp_path " << dir << "/uwsgi;\n  scgi_temp_path " << dir
        << "/scgi;\n  include " << dir << "/site.conf;\n}\n";
    const Nginx proxyServer(nginx, dir, proxyPort);
    ASSERT_TRUE(proxyServer.ready()) << "nginx did not start; see " << dir << "/error.log";

    HttpClient client;
    const std::string endpoint = proxy + std::string(build::kDataPagePath);
    const DrawFetch full = fetchDrawHistory(pageReader(client), endpoint, "cqssc", 0);
    ASSERT_TRUE(full.answered);
    EXPECT_GE(full.history.recordCount, 100);
    EXPECT_EQ(full.history.skippedRecords, 0);
    const DrawFetch poll = fetchDrawHistory(pageReader(client), endpoint, "hn60", 1);
    ASSERT_TRUE(poll.answered);
    EXPECT_EQ(poll.history.recordCount, 1);

    QueryConfig config = defaultQueryConfig();
    config.queryEndpoint = proxy + std::string(build::kQueryPagePath);
    RemoteQuery query(client, config);
    // Several rounds, so that token and POST land on different instances whatever the start.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(query.remoteQuery("select 版本号,更新URL,备用1,首页底部 from BZ where id=1"), 1) << round;
        EXPECT_EQ(query.queryField(1, 1), "2.9.5");
        EXPECT_EQ(query.queryField(1, 2), proxy + std::string(build::kUpdatePath));
        ASSERT_EQ(query.remoteQuery("select 推荐平台 from BZ where id=1"), 1) << round;
        EXPECT_EQ(query.queryField(1, 1).rfind(proxy + "/ql/platform/index.html*", 0), 0u);
    }

    // The links the answers carry lead through the proxy too.
    const HttpResponse update =
        plainRead(client, proxy + std::string(build::kUpdatePath), kDefaultReplyLimit);
    EXPECT_EQ(update.status, 200);
    EXPECT_GE(update.body.size(), 512000u);
}

} // namespace
} // namespace ql::test
