#pragma once
// What every program of the system does with its command line before its own work: the help and
// the version on standard output with exit 0, and a wrong call as one line on standard error,
// "error: <reason> (<command>: run '<command> --help')", with exit 2.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace ql {

inline constexpr int kWrongCallExit = 2;

// The one line of a wrong call (with its "\n"). `command` is the program's name and the
// subcommands given, "qingluan-engine store seed".
std::string wrongCallLine(std::string_view reason, std::string_view command);

// The program's name and every subcommand taken, outermost first: "qingluan-engine store seed".
std::string commandPath(const CLI::App& app);

// Gives `app` and every subcommand added so far "--version" (printing `versionLine`) beside
// "--help", `app` "--help-all" (what the manual pages are made from), and the help layout all
// programs share. Called once the subcommands are in place.
void finishCommandLine(CLI::App& app, const std::string& versionLine);

// Parses the arguments into what `app` binds. nullopt when the program goes on; otherwise the
// exit status, after the help, the version or the wrong call's line has been written.
std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err);

} // namespace ql
