/*
 * Starts the server binary as a child with posix_spawn, learns its URLs from the "listening on"
 * lines it prints on standard output, and sends its error output to a numbered log file that
 * diagnosis() later reads back. Besides that process, it offers blocking HTTP helpers on libcurl,
 * a one-shot raw socket request, and a readout of a process's processor time and memory from
 * /proc. RawConnection keeps one TCP connection and a receive buffer, so several replies can be
 * read from it in turn and bytes past one reply wait for the next. stop() and the destructor reap
 * the child, and after that diagnosis() reports it as stopped.
 */
#include "support/server_process.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ql::test {

namespace {

// The returned pointers point into `storage`, so storage must outlive them and stay unchanged
// until posix_spawn has run; for {"a", "b"} the result is {binary, "a", "b", nullptr}.
std::vector<char*> argv(const std::vector<std::string>& arguments, std::vector<std::string>& storage) {
    storage = arguments;
    storage.insert(storage.begin(), QL_SERVER_BINARY);
    std::vector<char*> pointers;
    for (std::string& s : storage)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// libcurl write callback: appends each chunk to the std::string given as WRITEDATA and reports the
// whole chunk as taken, since any other count makes libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Shared end of httpGet and httpPost; it frees the handle. The status stays 0 when the transfer
// fails or exceeds 20 s, and NOPROXY "*" keeps requests from going through any proxy set in the
// environment.
HttpAnswer perform(CURL* curl) {
    HttpAnswer answer;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    return answer;
}

} // namespace

// The child's standard output goes into a pipe and its standard error into a log file the child
// opens itself; the log folder is made once per program and the counter gives each server its own
// file, so the third server writes server-3.log.
ServerProcess::ServerProcess(const std::vector<std::string>& arguments, int listeners) {
    int out[2];
    if (pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    static const std::string logs = temporaryFolder("server-logs");
    static int started = 0;
    m_errorLog = logs + "/server-" + std::to_string(++started) + ".log";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errorLog.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> storage;
    std::vector<char*> pointers = argv(arguments, storage);
    // posix_spawn takes pointers[0] as a path and does not search PATH.
    const int rc = posix_spawn(&m_pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed so fgets sees end of file when the child exits or
    // closes its output, instead of blocking forever.
    close(out[1]);
    if (rc != 0) {
        m_pid = -1;
        close(out[0]);
        return;
    }
    FILE* stream = fdopen(out[0], "r");
    char line[512];
    // Stops after `listeners` URLs or at end of file, so a server that dies early leaves fewer
    // URLs, and none means started() is false.
    while (static_cast<int>(m_urls.size()) < listeners && stream && std::fgets(line, sizeof line, stream)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const std::string prefix = "listening on ";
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

int ServerProcess::stop() {
    // The pid is cleared after waiting, so a second call or the destructor returns -1 without
    // signalling anything.
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

// waitid with WNOWAIT checks for an exit without reaping, so stop() can still waitpid the child
// later; with WNOHANG a running child leaves si_pid at 0, which is why it is checked.
std::string ServerProcess::diagnosis() const {
    std::string text;
    siginfo_t ended{};
    if (m_pid <= 0)
        text = "server stopped";
    else if (waitid(P_PID, static_cast<id_t>(m_pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             ended.si_pid != 0)
        text = "server ended (status " + std::to_string(ended.si_status) + ")";
    else
        text = "server running";
    std::ifstream log(m_errorLog, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Only the last 6000 bytes, so a long request log does not swamp the failure message.
    constexpr std::size_t kTail = 6000;
    text += "; the end of its error output:\n";
    text += written.size() > kTail ? written.substr(written.size() - kTail) : written;
    return text;
}

// The child's output is discarded; -1 when it cannot be spawned or ends by a signal rather than by
// exiting.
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

// An empty caFile leaves libcurl's default certificate store in place.
HttpAnswer httpGet(const std::string& url, const std::string& caFile) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    return perform(curl);
}

HttpAnswer httpPost(const std::string& url, const std::string& body) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    // The size is given explicitly so the body is sent whole, even when it holds zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    return perform(curl);
}

// Reads until Content-Length is satisfied, the server closes, or 10 s pass without data; without a
// Content-Length header it reads until close or timeout.
std::string rawRequest(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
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
            // Set once the header is complete and the case-sensitive "Content-Length: " lies
            // inside it: a header ending at 120 with length 30 gives 120 + 4 + 30 = 154 bytes
            // wanted.
            if (wanted == std::string::npos && headerEnd != std::string::npos && length < headerEnd)
                wanted = headerEnd + 4 + std::stoul(answer.substr(length + 16));
        }
    }
    close(fd);
    return answer;
}

ProcessUse processUse(pid_t pid) {
    ProcessUse use;
    // Cutting after the last ')' copes with a command name that holds spaces or parentheses, and
    // +2 skips ") ".
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name in parentheses; utime and stime are the 12th and 13th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12)
            utime = std::stoll(field);
        if (i == 13)
            stime = std::stoll(field);
    }
    // Clock ticks to seconds: 250 ticks at 100 per second give 2.5.
    use.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The kilobyte values are read as the kernel prints them.
        if (line.rfind("VmRSS:", 0) == 0)
            use.residentKb = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0)
            use.peakKb = std::stol(line.substr(6));
    }
    return use;
}

RawConnection::RawConnection(int port, const char* source) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (source && (inet_pton(AF_INET, source, &local.sin_addr) != 1 ||
                   bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

RawConnection::~RawConnection() {
    if (m_fd >= 0)
        close(m_fd);
}

bool RawConnection::send(const std::string& bytes) {
    // MSG_NOSIGNAL makes sending on a connection the server closed return an error instead of
    // raising SIGPIPE in the test program.
    return m_fd >= 0 &&
           ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Waits up to `seconds` for data, then takes one recv of what is there; false on timeout, error or
// a closed connection.
bool RawConnection::fill(double seconds) {
    pollfd p{m_fd, POLLIN, 0};
    if (m_fd < 0 || poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0)
        return false;
    char piece[65536];
    const ssize_t n = recv(m_fd, piece, sizeof piece, 0);
    if (n <= 0)
        return false;
    m_buffer.append(piece, static_cast<std::size_t>(n));
    return true;
}

// Two phases: wait for the end of the header, then for Content-Length body bytes; the header name
// matches in any case, and with no length the body is empty. On timeout the status stays 0 and
// partial bytes remain buffered.
RawReply RawConnection::readReply(double seconds) {
    RawReply reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto left = [&] {
        return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    };
    std::size_t headEnd = std::string::npos;
    while ((headEnd = m_buffer.find("\r\n\r\n")) == std::string::npos)
        if (left() <= 0 || !fill(left()))
            return reply;
    std::string head = m_buffer.substr(0, headEnd);
    std::string lower = head;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = lower.find("content-length:");
    const std::size_t length = at == std::string::npos ? 0 : std::stoull(lower.substr(at + 15));
    while (m_buffer.size() < headEnd + 4 + length)
        if (left() <= 0 || !fill(left()))
            return reply;
    // Reads the code after the 9 characters of "HTTP/1.1 ": "HTTP/1.1 200 OK" gives 200.
    reply.status = std::atoi(head.c_str() + 9);
    reply.head = head;
    reply.body = m_buffer.substr(headEnd + 4, length);
    // Only this reply is removed, so bytes of a following reply stay for the next call.
    m_buffer.erase(0, headEnd + 4 + length);
    return reply;
}

// True only when recv returns 0 or fails before the deadline; data arriving meanwhile is added to
// the buffer, which may already hold earlier unread bytes.
bool RawConnection::closedByServer(double seconds, std::string* received) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        // The extra millisecond keeps a remainder under one millisecond from becoming a zero
        // timeout and a busy loop.
        if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0)
            continue;
        char piece[65536];
        const ssize_t n = recv(m_fd, piece, sizeof piece, 0);
        if (n <= 0)
            break;
        m_buffer.append(piece, static_cast<std::size_t>(n));
    }
    if (received)
        *received = m_buffer;
    return true;
}

std::string temporaryFolder(const std::string& name) {
    // The root is per process id and emptied on first use; the exit handler rebuilds the path
    // because atexit takes only a lambda without captures.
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
    // Each call empties any earlier folder of that name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

} // namespace ql::test
