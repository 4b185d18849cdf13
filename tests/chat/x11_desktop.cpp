/*
 * Starts and stops the processes the chat tests run against: an Xvfb server, a weston compositor
 * with XWayland that draws into it, and the test chat client. Each constructor spawns its program
 * with posix_spawn, then waits up to 20 s for a sign that it is ready. That sign is a display
 * number on a pipe, a line in weston's log together with its socket, or the client's ready file.
 * Otherwise it stores an error or a -1 pid. Destructors send SIGTERM, reap the process and remove
 * the temporary folders. The client's window ids and its log of pastes are read back from its
 * files on demand.
 */
#include "x11_desktop.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ql::test {
namespace {

// The arguments are taken by value so their data() gives the mutable char pointers posix_spawn
// wants. pointers[0] is both the path and argv[0], and posix_spawn does not search PATH, so it
// must be a full path. Returns -1 when the spawn fails.
pid_t spawn(std::vector<std::string> arguments, const std::string& output = "/dev/null") {
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout and stderr both append to the same file, created 0600 if missing, so neither stream
    // overwrites the other.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// A pid of -1 or 0 is skipped, because kill would then signal every process or the whole process
// group. waitpid blocks until the child exits, so no zombie is left.
void stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// "\n", "\r" and "\t" become their control characters; any other escaped character stands for
// itself, so "\\\\" gives one backslash. A lone backslash at the very end is kept. Example:
// "a\\nb" gives "a", a newline, then "b".
std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return out;
}

} // namespace

XvfbServer::XvfbServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = "no pipe";
        return;
    }
    // -displayfd: the server picks a free display number and writes it once it takes connections.
    m_pid = spawn({XVFB_PROGRAM, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1400x800x24",
                   "-nolisten", "tcp"});
    // The pipe's write end was inherited by Xvfb; closing this copy leaves Xvfb as its only
    // holder, so a read gets end-of-file if Xvfb dies.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        m_error = std::string("cannot start ") + XVFB_PROGRAM;
        return;
    }
    std::string number;
    pollfd fd{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A poll error ends the wait; a timeout just loops again until the deadline.
    while (std::chrono::steady_clock::now() < deadline && poll(&fd, 1, 100) >= 0) {
        if (!(fd.revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[16];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        // Zero bytes means end-of-file: Xvfb closed the pipe or died without reporting a number.
        if (got <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(got));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        m_error = "Xvfb did not report its display";
        return;
    }
    // For example, "3\n" gives ":3".
    m_display = ":" + number.substr(0, number.find('\n'));
}

XvfbServer::~XvfbServer() {
    stop(m_pid);
}

#if defined(WESTON_PROGRAM)
WestonServer::WestonServer(const std::string& hostDisplay) {
    char folder[] = "/tmp/ql-weston-XXXXXX";
    if (!mkdtemp(folder)) {
        m_error = "no runtime folder";
        return;
    }
    m_runtimeFolder = folder; // mkdtemp makes it 0700, as the compositor wants
    // XWayland puts its socket there; the folder is shared by every X server of the machine.
    mkdir("/tmp/.X11-unix", 01777);
    const std::string log = m_runtimeFolder + "/weston.log";
    // The changed environment reaches weston through environ in spawn. DISPLAY is the Xvfb server,
    // so weston's X11 backend draws into it.
    setenv("XDG_RUNTIME_DIR", m_runtimeFolder.c_str(), 1);
    setenv("DISPLAY", hostDisplay.c_str(), 1);
    m_pid = spawn({WESTON_PROGRAM, "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                   "--socket=" + m_socket, "--idle-time=0", "--width=1400", "--height=800", "--log=" + log},
                  m_runtimeFolder + "/weston.out");
    if (m_pid < 0) {
        m_error = std::string("cannot start ") + WESTON_PROGRAM;
        return;
    }
    // Ready only when the marker line is complete and the Wayland socket exists. The display is
    // the text after the marker up to the next space or newline, e.g. ":1".
    const std::string marker = "xserver listening on display ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // weston exited: the pid is cleared so the destructor signals nothing, and the log is
        // reported as the error.
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::ifstream file(log);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find(marker);
        if (at != std::string::npos && text.find('\n', at) != std::string::npos &&
            std::filesystem::exists(m_runtimeFolder + "/" + m_socket)) {
            const std::size_t start = at + marker.size();
            m_display = text.substr(start, text.find_first_of(" \n", start) - start);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream file(log);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    m_error = "weston did not announce its X display; its log:\n" + text;
}

WestonServer::~WestonServer() {
    stop(m_pid);
    // QL_KEEP_WESTON=1 keeps the compositor's log for a look after a failure.
    if (!m_runtimeFolder.empty() && !getenv("QL_KEEP_WESTON"))
        std::filesystem::remove_all(m_runtimeFolder);
}
#endif

ChatClientProcess::ChatClientProcess(const std::vector<std::string>& windows,
                                     const std::vector<std::string>& options) {
    // On a mkdtemp or spawn failure the object is left with no folder or windows, and started()
    // reports accordingly.
    char folder[] = "/tmp/ql-chat-client-XXXXXX";
    if (!mkdtemp(folder))
        return;
    m_folder = folder;
    const std::string ready = m_folder + "/ready";
    std::vector<std::string> arguments = {CHAT_CLIENT_PROGRAM, "--log", m_folder + "/log", "--ready", ready};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), windows.begin(), windows.end());
    m_pid = spawn(arguments, m_folder + "/client.out");
    if (m_pid < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // After a timeout the ready file is still read, and yields no windows if it is absent.
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream lines(ready);
    std::string line;
    // Each line is a title, a tab, then the decimal window id; a line without a tab is ignored.
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            m_windows.emplace_back(line.substr(0, tab),
                                   static_cast<std::uint32_t>(std::stoul(line.substr(tab + 1))));
    }
}

ChatClientProcess::~ChatClientProcess() {
    stop(m_pid);
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder);
}

// The first window with that title, or 0, which X11 uses as None.
std::uint32_t ChatClientProcess::window(const std::string& title) const {
    for (const auto& [name, id] : m_windows) {
        if (name == title)
            return id;
    }
    return 0;
}

std::string ChatClientProcess::output() const {
    std::ifstream file(m_folder + "/client.out", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<ChatLogEntry> ChatClientProcess::log() const {
    std::vector<ChatLogEntry> entries;
    std::ifstream file(m_folder + "/log", std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only whole lines: the client may be writing the next one.
    for (std::size_t start = 0, end; (end = content.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = content.substr(start, end - start);
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        // Title, unescaped text, then the rest of the line as it stands. Example: "群A", a tab,
        // "a\\nb", then a tab gives the title 群A, the text "a", a newline, "b", and an empty
        // picture.
        entries.push_back({line.substr(0, first), unescaped(line.substr(first + 1, second - first - 1)),
                           line.substr(second + 1)});
    }
    return entries;
}

} // namespace ql::test
