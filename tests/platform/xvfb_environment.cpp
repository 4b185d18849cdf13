// One QApplication on an X server of the test program's own: the browser engine needs a real X
// server, not Qt's offscreen platform. Xvfb picks a free display itself (-displayfd), so test
// programs running side by side never collide; it is stopped when the program ends.

#include <QApplication>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kStartMilliseconds = 30000;

class XvfbEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        m_server = fork();
        ASSERT_GE(m_server, 0);
        if (m_server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // a test program that dies takes its server along
            close(pipeEnds[0]);
            const std::string fd = std::to_string(pipeEnds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        std::string display;
        pollfd wait{pipeEnds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, kStartMilliseconds) > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(pipeEnds[0]);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start (tools/setup-deps.sh installs it)";

        setenv("DISPLAY", (":" + display).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override {
        m_application.reset();
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            while (waitpid(m_server, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

  private:
    pid_t m_server = -1;
    std::unique_ptr<QApplication> m_application;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace
