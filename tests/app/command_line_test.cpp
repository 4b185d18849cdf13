// The window program's command line: what it answers, what it refuses and what it lets through to
// the application object.

#include "app/command_line.h"

#include <gtest/gtest.h>

namespace ql::app {
namespace {

// Help, version and chat classes are read independently of errors, so "--bogus --version" both
// sets version and reports the unknown option.
TEST(ProgramOptions, AnswersRefusesAndPassesQtOptionsOn) {
    const struct {
        std::vector<std::string> arguments;
        bool help;
        bool version;
        WindowClasses classes;
        // Only a prefix is checked, so wording can follow the reason.
        std::string wrongCall; // the start of the reason; empty for a call that is not wrong
    } cases[] = {
        {{"qingluan"}, false, false, {}, ""},
        {{"qingluan", "--help"}, true, false, {}, ""},
        {{"qingluan", "-h"}, true, false, {}, ""},
        {{"qingluan", "--version"}, false, true, {}, ""},
        {{"qingluan", "--bogus", "--version"}, false, true, {}, "Unknown option 'bogus'"},
        {{"qingluan", "-bogus"}, false, false, {}, "Unknown option 'bogus'"},
        {{"qingluan", "--chat-class", "A", "--chat-class=B"}, false, false, {"A", "B"}, ""},
        {{"qingluan", "--chat-class"}, false, false, {}, "Missing value after '--chat-class'"},
        {{"qingluan", "--chat-class="}, false, false, {}, "--chat-class needs a window class"},
        {{"qingluan", "stray"}, false, false, {}, "unexpected argument 'stray'"},
        {{"qingluan", "-platform", "offscreen", "-style", "Fusion", "-reverse"}, false, false, {}, ""},
        {{"qingluan", "--replace-old", "/opt/q/qingluan.old", "4242"}, false, false, {}, ""},
        {{"qingluan", "--replace-old", "/opt/q/qingluan.old", "4242", "5"},
         false,
         false,
         {},
         "unexpected argument '5'"},
    };
    for (const auto& c : cases) {
        const ProgramOptions options = readProgramOptions(c.arguments);
        const std::string call = testing::PrintToString(c.arguments);
        EXPECT_EQ(options.help, c.help) << call;
        EXPECT_EQ(options.version, c.version) << call;
        EXPECT_EQ(options.chatClasses, c.classes) << call;
        // The prefix check below passes for any text when the expected prefix is empty, so this
        // line is the one that proves a good call has no error.
        EXPECT_EQ(options.wrongCall.empty(), c.wrongCall.empty()) << call << ": " << options.wrongCall;
        // rfind(prefix, 0) == 0 means wrongCall starts with the expected reason.
        EXPECT_EQ(options.wrongCall.rfind(c.wrongCall, 0), 0u) << call << ": " << options.wrongCall;
    }
}

} // namespace
} // namespace ql::app
