#pragma once
// One Xvfb of the test program's own and one QApplication on it for the whole program, for the
// tests that need a real X server (the chat sender, the browser engine). Register it once:
//   const auto* const environment = ::testing::AddGlobalTestEnvironment(new test::XvfbApplication("name"));

#include "support/xvfb_server.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ql::test {

class XvfbApplication : public ::testing::Environment {
  public:
    explicit XvfbApplication(std::string programName) : m_name(std::move(programName)) {}

    void SetUp() override {
        m_server = std::make_unique<XvfbServer>();
        ASSERT_TRUE(m_server->started()) << m_server->error();
        setenv("DISPLAY", m_server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char* argv[] = {m_name.data(), nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        m_application.reset();
        m_server.reset();
    }

    // The server, while the tests run (nullptr when it did not start).
    const XvfbServer* server() const { return m_server && m_server->started() ? m_server.get() : nullptr; }

  private:
    std::string m_name;
    std::unique_ptr<XvfbServer> m_server;
    std::unique_ptr<QApplication> m_application;
};

} // namespace ql::test
