// One QApplication on an X server of the test program's own: the browser engine needs a real X
// server, not Qt's offscreen platform.

#include "support/xvfb_application.h"

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ql::test::XvfbApplication("platform_tests"));

} // namespace
