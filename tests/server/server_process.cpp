/*
 * Test helpers that start the server binary as a child process and talk to it. ServerProcess
 * spawns the binary, reads the child's stdout until it has seen the requested number of lines
 * beginning with "listening on ", and keeps the URLs from them. stop, or the destructor, sends
 * SIGTERM and reaps the child. runServerCommand instead runs the binary to completion with its
 * output discarded. httpGet and httpPost share one libcurl routine, rawRequest speaks plain TCP to
 * a loopback port, and temporaryFolder hands out fresh folders under one per-process root that is
 * removed at exit.
 */
#include "server_process.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ql::test {

namespace {

// Builds a null-terminated argv for posix_spawn with QL_SERVER_BINARY as argv[0]. The pointers
// point into storage, so the caller must keep storage alive and unchanged until the spawn is made.
// For example, {"--port","0"} gives storage {binary,"--port","0"} and three pointers plus nullptr.
std::vector<char*> argv(const std::vector<std::string>& arguments, std::vector<std::string>& storage) {
    storage = arguments;
    storage.insert(storage.begin(), QL_SERVER_BINARY);
    std::vector<char*> pointers;
    for (std::string& s : storage)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// libcurl write callback: appends each chunk to the std::string given as WRITEDATA and returns the
// full byte count, because returning less makes libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Runs a prepared easy handle and cleans it up, so each call consumes its handle. When the
// transfer fails (for example after the 20 second timeout), status is left as HttpAnswer
// initialises it, and body keeps whatever arrived before the failure.
HttpAnswer perform(CURL* curl) {
    HttpAnswer answer;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // Bypasses any proxy set in the environment, so requests reach the local test server directly.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    return answer;
}

} // namespace

// Blocks until the child has printed `listeners` announcement lines or has closed its stdout. If
// the pipe cannot be made, or the spawn fails, it returns early with no URLs recorded; after a
// failed spawn m_pid is -1.
ServerProcess::ServerProcess(const std::vector<std::string>& arguments, int listeners) {
    int out[2];
    if (pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end and the child's copy of the read end is
    // closed; its stderr goes to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    std::vector<std::string> storage;
    std::vector<char*> pointers = argv(arguments, storage);
    const int rc = posix_spawn(&m_pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end at once, so fgets reaches end of file when the child exits
    // or closes stdout instead of blocking forever.
    close(out[1]);
    if (rc != 0) {
        m_pid = -1;
        close(out[0]);
        return;
    }
    FILE* stream = fdopen(out[0], "r");
    char line[512];
    // Lines that are not announcements are skipped. Reading stops as soon as enough URLs are
    // collected, so any later output is left unread.
    while (static_cast<int>(m_urls.size()) < listeners && stream && std::fgets(line, sizeof line, stream)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const std::string prefix = "listening on ";
        // rfind starting at position 0 matches the prefix only at the very start of the line.
        if (text.rfind(prefix, 0) == 0)
            m_urls.push_back(text.substr(prefix.size()));
    }
    if (stream)
        std::fclose(stream);
}

ServerProcess::~ServerProcess() {
    stop();
}

int ServerProcess::port() const {
    return std::stoi(url().substr(url().rfind(':') + 1));
}

// Returns the raw waitpid status. Because m_pid becomes -1, later calls, including the
// destructor's, return -1 without sending a signal.
int ServerProcess::stop() {
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

// Runs the binary to completion with stdout and stderr discarded. It returns the exit code, or -1
// if the spawn failed or the child did not exit normally.
int runServerCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> storage;
    std::vector<char*> pointers = argv(arguments, storage);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 0, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    const int rc = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HttpAnswer httpGet(const std::string& url, const std::string& caFile) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // An empty caFile leaves libcurl's default certificate store in use.
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    return perform(curl);
}

HttpAnswer httpPost(const std::string& url, const std::string& body) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    // An explicit size sends exactly body.size() bytes, including any embedded NUL that a
    // strlen-based length would cut off.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    return perform(curl);
}

std::string rawRequest(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Each recv waits at most 10 seconds, so a peer that neither answers nor closes ends the read
    // after that time.
    const timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        // Like the program: keep the connection open and read until Content-Length bytes arrived.
        char buffer[65536];
        ssize_t n = 0;
        std::size_t wanted = std::string::npos;
        while (answer.size() < wanted && (n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
            const std::size_t headerEnd = answer.find("\r\n\r\n");
            const std::size_t length = answer.find("Content-Length: ");
            // The total is fixed once the header end has arrived and a Content-Length appears
            // before it: a 100-byte header plus the 4 bytes of the blank line plus a length of 20
            // gives 124. Without a Content-Length, reading goes on until the peer closes or the
            // timeout hits.
            if (wanted == std::string::npos && headerEnd != std::string::npos && length < headerEnd)
                wanted = headerEnd + 4 + std::stoul(answer.substr(length + 16));
        }
    }
    close(fd);
    return answer;
}

// Returns a freshly emptied folder under a per-process root in the system temp directory. The root
// is built once and cleared of leftovers from an earlier process that had the same pid. An atexit
// handler removes it again, and that handler must rebuild the path because atexit takes only a
// captureless function.
std::string temporaryFolder(const std::string& name) {
    static const std::filesystem::path root = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("ql_server_test_" + std::to_string(getpid()));
        std::filesystem::remove_all(path);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("ql_server_test_" + std::to_string(getpid())), ec);
        });
        return path;
    }();
    const std::filesystem::path folder = root / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

} // namespace ql::test
