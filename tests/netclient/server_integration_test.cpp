// The network client against a real qingluan-server on free loopback ports: both BZ queries, the
// data page, both time services (B over HTTPS with a throw-away authority) and a whole update.

#include "app/update_install.h"
#include "draw/data_page_request.h"
#include "net/network_time.h"
#include "net/plain_read.h"
#include "net/remote_query.h"
#include "net/update_receiver.h"
#include "net/update_request.h"
#include "net/update_signature.h"

#include "net/loopback_server.h"
#include "netclient/test_tls.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

// environ is passed to every posix_spawn, so children inherit the test's environment.
extern char** environ;

namespace ql {
namespace {

#ifdef QL_SERVER_PROGRAM
// The server's path is set at build time. An empty path makes SetUp skip every test.
constexpr const char* kServerProgram = QL_SERVER_PROGRAM;
#else
constexpr const char* kServerProgram = "";
#endif

namespace fs = std::filesystem;

// Runs a program to its end (bounded by the program itself); true when it exits with 0.
bool runToEnd(const std::vector<std::string>& arguments) {
    // posix_spawn needs a null-terminated char* array. These pointers borrow from arguments, which
    // outlives the call.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] is used as the file path, and posix_spawn does not search PATH, so it must be a real
    // path.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only a normal exit with code 0 counts. A child ended by a signal fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes. A missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ServerIntegration : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // With no program set or built, nothing is created. SetUp then skips when the path is
        // empty, or fails on the empty addresses when the file is missing.
        if (!*kServerProgram || !fs::exists(kServerProgram))
            return;
        s_directory = fs::temp_directory_path() / ("ql-netclient-" + std::to_string(::getpid()));
        fs::create_directories(s_directory / "data" / "update");
        s_certificates = test::makeTestCertificates(s_directory / "tls");
        // keygen writes signing-key.pem and signing-key.pub.hex into the keys directory, and both
        // are used below.
        if (!runToEnd({kServerProgram, "keygen", (s_directory / "keys").string()}))
            return;
        std::string hexKey = readFile(s_directory / "keys" / "signing-key.pub.hex");
        // Trailing whitespace, such as the final newline, is removed before the hex is parsed.
        while (!hexKey.empty() && std::isspace(static_cast<unsigned char>(hexKey.back())))
            hexKey.pop_back();
        // A key that does not parse becomes empty, and SetUp's 32-byte check then fails every
        // test.
        s_publicKey = readPublicKeyHex(hexKey).value_or("");

        // An update file larger than the size test's minimum, in place before the server starts.
        s_update.resize(600000);
        // A byte pattern that changes along the file, so a dropped, repeated or misplaced piece
        // changes the bytes compared after download.
        for (std::size_t i = 0; i < s_update.size(); ++i)
            s_update[i] = static_cast<char>(i * 7 % 253);
        // The later test expects this file to be served at /ql/update/qingluan-update.
        std::ofstream(s_directory / "data" / "update" / "qingluan-update", std::ios::binary) << s_update;

        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout goes into the pipe, and the child closes its own copy of the read
        // end.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        // Port 0 lets the system pick free ports. The real addresses are learned from the server's
        // output.
        const std::vector<std::string> arguments = {
            kServerProgram,  "serve",
            "--listen",      "127.0.0.1:0",
            "--tls-listen",  "127.0.0.1:0",
            "--tls-cert",    s_certificates.certFile,
            "--tls-key",     s_certificates.keyFile,
            "--data",        (s_directory / "data").string(),
            "--signing-key", (s_directory / "keys" / "signing-key.pem").string()};
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&s_pid, kServerProgram, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (spawned != 0) {
            // Resetting s_pid keeps TearDownTestSuite from signalling a process that never
            // started.
            s_pid = 0;
            ::close(pipeEnds[0]);
            return;
        }
        // Its "listening on" lines, waited for at most 30 seconds.
        std::string output;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Runs until both addresses are known or 30 seconds pass. The 100 ms poll lets the
        // deadline be checked often.
        while ((s_http.empty() || s_https.empty()) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{pipeEnds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char piece[512];
            const ssize_t got = ::read(pipeEnds[0], piece, sizeof piece);
            // End of file or a read error means the server has gone, so waiting longer is
            // pointless.
            if (got <= 0)
                break;
            output.append(piece, static_cast<std::size_t>(got));
            for (std::size_t at = 0; (at = output.find("listening on ", at)) != std::string::npos;) {
                const std::size_t end = output.find('\n', at);
                if (end == std::string::npos)
                    break;
                const std::string address = output.substr(at + 13, end - at - 13);
                (address.rfind("https://", 0) == 0 ? s_https : s_http) = address;
                at = end;
            }
        }
        ::close(pipeEnds[0]);
    }

    static void TearDownTestSuite() {
        // SIGTERM, then waitpid to reap the server before its data directory is removed.
        if (s_pid > 0) {
            ::kill(s_pid, SIGTERM);
            ::waitpid(s_pid, nullptr, 0);
        }
        if (!s_directory.empty())
            fs::remove_all(s_directory);
    }

    void SetUp() override {
        if (!*kServerProgram)
            GTEST_SKIP() << "qingluan-server is not part of this build";
        ASSERT_FALSE(s_http.empty()) << "qingluan-server did not start";
        ASSERT_FALSE(s_https.empty()) << "qingluan-server has no HTTPS listener";
        // The public key parsed from the hex file must be exactly 32 bytes.
        ASSERT_EQ(s_publicKey.size(), 32u);
    }

    // The default configuration, with only the query endpoint pointed at this server.
    QueryConfig queryConfig() const {
        QueryConfig config = defaultQueryConfig();
        config.queryEndpoint = s_http + "/ql/WPasp2.asp";
        return config;
    }

    static inline fs::path s_directory;
    static inline test::TestCertificates s_certificates;
    static inline std::string s_publicKey;
    static inline std::string s_update;
    static inline pid_t s_pid = 0;
    static inline std::string s_http;
    static inline std::string s_https;
};

TEST_F(ServerIntegration, TheTwoSettingsQueries) {
    HttpClient client;
    RemoteQuery query(client, queryConfig());
    // remoteQuery returns the number of rows, 1 here, and a negative value when the query is
    // refused.
    EXPECT_EQ(query.remoteQuery("select 版本号,更新URL,备用1,首页底部 from BZ where id=1"), 1);
    EXPECT_EQ(query.queryField(1, 1), "2.9.5");
    EXPECT_EQ(query.queryField(1, 2), s_http + "/ql/update/qingluan-update");
    EXPECT_NE(query.queryField(1, 3).find("青鸾数策"), std::string::npos);
    EXPECT_NE(query.queryField(1, 4).find("/ql/ad/"), std::string::npos);
    // One column past the four selected reads "-2", and a row past the one returned reads "-1".
    EXPECT_EQ(query.queryField(1, 5), "-2");
    EXPECT_EQ(query.queryField(2, 1), "-1");

    EXPECT_EQ(query.remoteQuery("select 推荐平台 from BZ where id=1"), 1);
    // The value starts with the platform page URL followed by "*".
    EXPECT_EQ(query.queryField(1, 1).rfind(s_http + "/ql/platform/index.html*", 0), 0u);
    EXPECT_EQ(query.queryField(1, 2), "-2");
}

TEST_F(ServerIntegration, AQueryWithAnotherOffsetIsRefused) {
    HttpClient client;
    QueryConfig config = queryConfig();
    // A client built with another offset than the server's.
    config.scrambleOffset = config.scrambleOffset == 600 ? 599 : config.scrambleOffset + 1;
    RemoteQuery query(client, config);
    EXPECT_LT(query.remoteQuery("select 版本号 from BZ where id=1"), 0);
    // A refused query leaves no rows behind.
    EXPECT_TRUE(query.queryRows().empty());
}

TEST_F(ServerIntegration, TheDataPage) {
    HttpClient client;
    const std::string endpoint = s_http + "/ql/1.asp";
    // Count 0 asks for the full hundred draws.
    const DrawFetch full = fetchDrawHistory(pageReader(client), endpoint, "cqssc", 0);
    ASSERT_TRUE(full.answered);
    ASSERT_TRUE(full.history.latest.has_value());
    // How many records a count of 100 brings is the server's choice; enough for the enter button.
    EXPECT_GE(full.history.recordCount, 100);
    EXPECT_EQ(full.history.skippedRecords, 0);
    // The latest record is not among the rows, so rows hold one fewer than recordCount.
    ASSERT_EQ(full.history.rows.size(), static_cast<std::size_t>(full.history.recordCount - 1));
    EXPECT_EQ(full.history.rows[0].issue.size(), 12u); // eight date digits, "-", three serial digits
    EXPECT_EQ(full.history.rows[0].result.size(), 5u);

    // A count of 1 brings only the latest record and no rows.
    const DrawFetch poll = fetchDrawHistory(pageReader(client), endpoint, "txffc", 1);
    ASSERT_TRUE(poll.answered);
    EXPECT_EQ(poll.history.recordCount, 1);
    ASSERT_TRUE(poll.history.latest.has_value());
    EXPECT_EQ(poll.history.latest->issue.size(), 13u); // four serial digits
    EXPECT_TRUE(poll.history.rows.empty());
}

TEST_F(ServerIntegration, NetworkTimeFromBothServices) {
    // This client trusts the test authority that signed the HTTPS listener's certificate, with a
    // bound of 10.
    HttpClient client({s_certificates.caFile, 10});
    const TimeServiceUrls urls{s_http + "/getSysTime.do",
                               s_https + "/client.action?functionId=queryMaterialProducts&client=wh5"};
    // The server reads the same clock: the offset is the one second less, give or take the tick.
    const NetworkTime a = startupNetworkTime(pageReader(client), urls);
    EXPECT_TRUE(a.failureMessage.empty());
    // Both readings must fall between −2 and 0 seconds.
    EXPECT_GE(a.clockOffset, -2);
    EXPECT_LE(a.clockOffset, 0);

    std::vector<std::string> statuses;
    const TimeServiceUrls onlyB{
        "http://127.0.0.1:" + std::to_string(test::LoopbackServer::closedPort()) + "/getSysTime.do", urls.b};
    const NetworkTime b = startupNetworkTime(pageReader(client), onlyB, localNow,
                                             [&](std::string_view s) { statuses.emplace_back(s); });
    EXPECT_TRUE(b.failureMessage.empty());
    EXPECT_GE(b.clockOffset, -2);
    EXPECT_LE(b.clockOffset, 0);
    // The status callback receives two messages on the way to B's answer.
    EXPECT_EQ(statuses.size(), 2u);

    // Calibration runs against service A alone.
    const Calibration calibration = calibrateClock(pageReader(client), urls.a);
    EXPECT_TRUE(calibration.ok());
}

// Records each argument list instead of starting a process and always reports success, so
// installUpdate's start path runs without launching anything.
class RecordingLauncher : public ProcessLauncher {
  public:
    std::vector<std::vector<std::string>> started;
    bool start(const std::string&, const std::vector<std::string>& arguments) override {
        started.push_back(arguments);
        return true;
    }
};

// Sends the update request over a plain socket and feeds the arrivals to the receiver, the way
// the start window's TCP client does; bounded by 30 seconds without progress.
bool download(const UpdateRequest& request, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(request.connectPort));
    if (request.connectHost != "127.0.0.1" || ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    ::send(fd, request.text.data(), request.text.size(), MSG_NOSIGNAL);
    UpdateReceiver receiver;
    std::ofstream file;
    char piece[8192];
    // Ends when the receiver reports completion, after 30 seconds without data, or when the peer
    // closes.
    while (!receiver.complete()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0)
            break;
        const ssize_t got = ::recv(fd, piece, sizeof piece, 0);
        if (got <= 0)
            break;
        // The receiver's step decides each action: when to create (and truncate) the file, which
        // bytes to append, and when the file is complete and closed.
        const ArrivalStep step = receiver.receive(std::string_view(piece, static_cast<std::size_t>(got)));
        if (step.createFile)
            file.open(target, std::ios::binary | std::ios::trunc);
        file << step.write;
        if (step.complete)
            file.close();
    }
    ::close(fd);
    // Success comes from the receiver's state, not from whether the file writes succeeded.
    return receiver.complete();
}

TEST_F(ServerIntegration, AWholeUpdate) {
    HttpClient client;
    RemoteQuery query(client, queryConfig());
    ASSERT_EQ(query.remoteQuery("select 版本号,更新URL,备用1,首页底部 from BZ where id=1"), 1);
    // In the settings query, field 2 is the update URL and field 1 is the version.
    const std::string updateUrl = query.queryField(1, 2);
    const std::optional<std::string> target =
        updateDownloadPath(s_directory.string(), query.queryField(1, 1));
    ASSERT_TRUE(target.has_value());

    ASSERT_TRUE(download(updateRequest(updateUrl, 80), *target));
    // The downloaded bytes must equal the served file exactly.
    EXPECT_EQ(readFile(*target), s_update);

    const PageReply signatureReply = pageReader(client)(updateSignatureUrl(updateUrl), kDefaultReplyLimit);
    // A PageReply tests true when it has a body.
    ASSERT_TRUE(signatureReply);
    const std::optional<std::string> signature = readSignature(*signatureReply);
    ASSERT_TRUE(signature.has_value());

    // The verified version takes the program's place under its name and is started there.
    const std::string program = (s_directory / "qingluan").string();
    // The old program file holds other bytes, so the replacement can be seen afterwards.
    std::ofstream(program, std::ios::binary) << "old build";
    RecordingLauncher launcher;
    const UpdateOutcome outcome = installUpdate(*target, *signature, s_publicKey, program, 99, launcher);
    EXPECT_TRUE(outcome.started);
    ASSERT_EQ(launcher.started.size(), 1u);
    // The launcher got exactly the argument list that replacementArguments builds for the same
    // program path and 99.
    EXPECT_EQ(launcher.started[0], replacementArguments(program, program, 99));
    EXPECT_EQ(readFile(program), s_update);
    // The downloaded file is removed once installed.
    EXPECT_FALSE(fs::exists(*target));

    // The same file under a key the program was not built with is refused and removed.
    ASSERT_TRUE(download(updateRequest(updateUrl, 80), *target));
    std::string otherKey = s_publicKey;
    // Flipping the lowest bit of the first byte gives a key one bit away from the real one, so
    // verification must fail.
    otherKey[0] = static_cast<char>(otherKey[0] ^ 1);
    const UpdateOutcome refused = installUpdate(*target, *signature, otherKey, program, 99, launcher);
    EXPECT_FALSE(refused.started);
    // A refused file is also removed.
    EXPECT_FALSE(fs::exists(*target));
}

} // namespace
} // namespace ql
