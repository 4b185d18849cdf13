#pragma once
// A qingluan-server started for a test on a free loopback port, and small HTTP helpers.

#include <string>
#include <sys/types.h>
#include <vector>

namespace ql::test {

class ServerProcess {
  public:
    // Starts the binary with the arguments and waits for `listeners` "listening on" lines.
    ServerProcess(const std::vector<std::string>& arguments, int listeners = 1);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return !m_urls.empty(); }
    pid_t pid() const { return m_pid; }
    const std::string& url(std::size_t i = 0) const { return m_urls.at(i); }
    int port() const;
    // Sends SIGTERM and waits; the exit status as waitpid gives it.
    int stop();
    // For a failure message: whether the server still runs, and the end of what it wrote to its
    // error output (its request log, and any sanitizer report).
    std::string diagnosis() const;

  private:
    pid_t m_pid = -1;
    std::vector<std::string> m_urls;
    std::string m_errorLog; // the file its error output goes to
};

// Runs the server binary with the arguments to its end; the exit code.
int runServerCommand(const std::vector<std::string>& arguments);

struct HttpAnswer {
    long status = 0; // 0 when the request failed
    std::string body;
};

HttpAnswer httpGet(const std::string& url, const std::string& caFile = {});
HttpAnswer httpPost(const std::string& url, const std::string& body);

// A hand-written HTTP/1.1 request over TCP to 127.0.0.1:port; the whole raw answer.
std::string rawRequest(int port, const std::string& request);

// What a process has used: processor time and resident memory.
struct ProcessUse {
    double cpuSeconds = 0;
    long residentKb = 0; // now
    long peakKb = 0;     // the most it ever was
};
ProcessUse processUse(pid_t pid);

struct RawReply {
    int status = 0; // 0 when no whole reply came
    std::string head;
    std::string body;
};

// A hand-made TCP connection to 127.0.0.1:port, optionally from another loopback address.
class RawConnection {
  public:
    explicit RawConnection(int port, const char* source = nullptr);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_fd >= 0; }
    bool send(const std::string& bytes);
    // The next whole reply (by its Content-Length), waiting at most `seconds`.
    RawReply readReply(double seconds = 10);
    // True when the server ends the connection within `seconds` (what it sends first is kept in
    // `received`).
    bool closedByServer(double seconds, std::string* received = nullptr);

  private:
    bool fill(double seconds);
    int m_fd = -1;
    std::string m_buffer;
};

// A fresh temporary folder, removed with its content at the end of the test program.
std::string temporaryFolder(const std::string& name);

} // namespace ql::test
