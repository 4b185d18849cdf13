#pragma once
// The window program's command line, read with QCommandLineParser before any window opens (so
// --help and --version work without a display). Qt's own options (-platform, -style, …) pass
// through to the application object.

#include "app/update_install.h"
#include "chat/window_system.h"

#include <optional>
#include <string>
#include <vector>

namespace ql::app {

struct ProgramOptions {
    bool help = false;
    bool version = false;
    WindowClasses chatClasses;  // every --chat-class, in order
    std::string chatClassError; // a --chat-class without a class
    std::string wrongCall;      // the first reason the call is wrong (unknown option, missing value, …)
    // Started by a self-update: the program this one replaces ("--replace-old PATH PID").
    std::optional<Replacement> replacement;
};

// `arguments` begins with the program's name.
ProgramOptions readProgramOptions(const std::vector<std::string>& arguments);

} // namespace ql::app
