#include "base/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>

namespace ql {

namespace {

// The innermost subcommand taken, the program itself when none is.
const CLI::App& innermost(const CLI::App& app) {
    const CLI::App* at = &app;
    while (!at->get_subcommands().empty())
        at = at->get_subcommands().front();
    return *at;
}

// "unknown subcommand 'sow'" when the first word left over stands where a subcommand of `at`
// should; `wordsOnly`: only when no option is left over either. Below the program, where the
// subcommands are a command's few actions, it names them: "(seed or dump)".
std::optional<std::string> unknownSubcommand(const CLI::App& at, bool wordsOnly) {
    const std::vector<const CLI::App*> choices = at.get_subcommands([](const CLI::App*) { return true; });
    const std::vector<std::string> left = at.remaining();
    if (choices.empty() || !at.get_subcommands().empty() || left.empty())
        return std::nullopt;
    if (wordsOnly &&
        std::any_of(left.begin(), left.end(), [](const std::string& word) { return word.starts_with('-'); }))
        return std::nullopt;
    std::string reason = "unknown subcommand '" + left.front() + "'";
    if (at.get_parent() != nullptr) {
        reason += " (";
        for (std::size_t i = 0; i < choices.size(); ++i)
            reason.append(i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ").append(choices[i]->get_name());
        reason += ')';
    }
    return reason;
}

} // namespace

std::string commandPath(const CLI::App& app) {
    std::string path = app.get_name();
    const CLI::App* at = &app;
    while (!at->get_subcommands().empty()) {
        at = at->get_subcommands().front();
        path += ' ';
        path += at->get_name();
    }
    return path;
}

namespace {

void addVersionFlags(CLI::App& app, const std::string& versionLine, bool listed) {
    CLI::Option* version =
        app.set_version_flag("--version", versionLine, "Print the program's name and version and exit");
    // A subcommand takes --version as well; its help lists only what is its own.
    if (!listed)
        version->group("");
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        addVersionFlags(*sub, versionLine, false);
}

} // namespace

void finishCommandLine(CLI::App& app, const std::string& versionLine) {
    addVersionFlags(app, versionLine, true);
    app.set_help_all_flag("--help-all", "Print the help of the program and every subcommand and exit");
    app.get_formatter()->column_width(34);
}

std::string wrongCallLine(std::string_view reason, std::string_view command) {
    std::string line = "error: ";
    line += reason;
    line += " (";
    line += command;
    line += ": run '";
    line += command;
    line += " --help')\n";
    return line;
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::CallForHelp& shown) {
        return app.exit(shown, out, err);
    } catch (const CLI::CallForAllHelp& shown) {
        return app.exit(shown, out, err);
    } catch (const CLI::CallForVersion& shown) {
        return app.exit(shown, out, err);
    } catch (const CLI::RequiredError& wrong) {
        // A word that names no subcommand where one is needed: say so rather than "required".
        const std::string reason = unknownSubcommand(innermost(app), false).value_or(wrong.what());
        err << wrongCallLine(reason, commandPath(app)) << std::flush;
        return kWrongCallExit;
    } catch (const CLI::ExtrasError& wrong) {
        // Only words, no options, left over where a subcommand could stand: the first names none.
        const std::string reason = unknownSubcommand(innermost(app), true).value_or(wrong.what());
        err << wrongCallLine(reason, commandPath(app)) << std::flush;
        return kWrongCallExit;
    } catch (const CLI::ValidationError& wrong) {
        // The parser puts the option's name before a check's message; a message that names the
        // option itself ("--codes must be a whole number …") is not given the name twice.
        std::string reason = wrong.what();
        const std::size_t colon = reason.find(": ");
        if (colon != std::string::npos && reason.compare(colon + 2, colon + 1, reason.substr(0, colon) + ' ') == 0)
            reason.erase(0, colon + 2);
        err << wrongCallLine(reason, commandPath(app)) << std::flush;
        return kWrongCallExit;
    } catch (const CLI::ParseError& wrong) {
        err << wrongCallLine(wrong.what(), commandPath(app)) << std::flush;
        return kWrongCallExit;
    }
}

} // namespace ql
