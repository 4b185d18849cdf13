/*
 * Forks Xvfb with -displayfd pointing at a pipe, so the server writes its chosen display number
 * and a newline there once it accepts connections. The constructor reads that within 30 seconds
 * and sets the display, or records an error and leaves it empty. The destructor sends SIGTERM and
 * reaps the child.
 */
#include "support/xvfb_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ql::test {

namespace {

constexpr auto kStartTime = std::chrono::seconds(30);

} // namespace

XvfbServer::XvfbServer(const std::string& geometry) {
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = "no pipe";
        return;
    }
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // a test program that dies takes its server along
        close(fds[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        // Standard output and error go to /dev/null, so only the display number comes back,
        // through the pipe; 127 is the exit code when exec fails.
        execlp(XVFB_PROGRAM, XVFB_PROGRAM, "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the parent's write end lets read return 0 when Xvfb exits without reporting, ending
    // the wait before the deadline.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        m_error = std::string("cannot start ") + XVFB_PROGRAM;
        return;
    }
    // The display number comes once the server takes connections.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + kStartTime;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        m_error = std::string(XVFB_PROGRAM) + " did not report its display (tools/setup-deps.sh installs it)";
        return;
    }
    // "12\n" becomes ":12".
    m_display = ":" + number.substr(0, number.find('\n'));
}

XvfbServer::~XvfbServer() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // waitpid is retried when a signal interrupts it, so the child is always reaped.
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace ql::test
