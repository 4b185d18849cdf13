#pragma once
// Diagnostic lines on standard error, one category per folder, quiet by default. QL_LOG names the
// categories to show ("net,store", or "all"). Lines never carry bodies, secrets or whole addresses
// with their query text: callers pass what a person needs to see why something failed.

#include <string_view>

namespace ql {

enum class LogCategory {
    Base,
    Formula,
    Draw,
    Store,
    Plans,
    Analysis,
    Reduction,
    Net,
    Chat,
    Ui,
    App,
    Server,
    Cli
};

bool logEnabled(LogCategory category);
void logLine(LogCategory category, std::string_view message);

// The address without its query text and fragment (those may carry tokens or statements).
std::string_view addressForLog(std::string_view url);

} // namespace ql
