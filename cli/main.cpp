// qingluan-engine: the command-line front of the computing core.

#include "base/command_line.h"
#include "cli/command.h"
#include "cli/held_output.h"
#include "ql_build_settings.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

namespace {

// One subcommand of the parser per registered command, its options and positionals as the
// command declares them; the values are read back from the parser once it has run.
struct Declared {
    const ql::cli::Command* command;
    CLI::App* sub;
    std::vector<CLI::Option*> positionals;
    std::vector<std::pair<const ql::cli::OptionSpec*, CLI::Option*>> options;
    std::vector<Declared> actions;
};

// The declared check as the parser's own: a refused value ends the run with the wrong-call line,
// before the command reads anything.
void addCheck(CLI::Option* option, const ql::cli::ValueCheck& check, std::string_view what) {
    if (check.kind == ql::cli::ValueCheck::Kind::Text)
        return;
    option->check(CLI::Validator(
        [check, what = std::string(what)](std::string& text) -> std::string {
            try {
                check.check(text, what);
                return {};
            } catch (const ql::cli::WrongCall& wrong) {
                return wrong.what();
            }
        },
        ""));
}

Declared declare(CLI::App& app, const ql::cli::Command& command) {
    Declared declared{
        &command, app.add_subcommand(std::string(command.name), std::string(command.summary)), {}, {}, {}};
    if (!command.footer.empty())
        declared.sub->footer(std::string(command.footer));
    for (const ql::cli::PositionalSpec& positional : command.positionals) {
        // A description is taken only as a const string; anything else would be bound as the value.
        const std::string help = std::string(positional.help) + positional.value.helpText();
        CLI::Option* option = declared.sub->add_option(std::string(positional.name), help);
        addCheck(option, positional.value, positional.name);
        declared.positionals.push_back(option);
    }
    for (const ql::cli::OptionSpec& entry : command.options) {
        CLI::Option* option = nullptr;
        const std::string help = std::string(entry.help) + entry.value.helpText();
        if (entry.takesValue) {
            option = declared.sub->add_option(std::string(entry.name), help)
                         ->type_name(entry.valueName.empty() ? "TEXT" : std::string(entry.valueName))
                         ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
            if (!entry.defaultText.empty())
                option->default_str(std::string(entry.defaultText));
            addCheck(option, entry.value, entry.name);
        } else {
            option = declared.sub->add_flag(std::string(entry.name), help);
        }
        option->required(entry.required);
        declared.options.emplace_back(&entry, option);
    }
    if (!command.actions.empty()) {
        declared.sub->require_subcommand(1);
        for (const ql::cli::Command& action : command.actions)
            declared.actions.push_back(declare(*declared.sub, action));
    }
    return declared;
}

// The command the arguments chose, the action of a command of actions.
const Declared& chosenIn(const std::vector<Declared>& declared) {
    const auto chosen =
        std::find_if(declared.begin(), declared.end(), [](const Declared& d) { return d.sub->parsed(); });
    return chosen->actions.empty() ? *chosen : chosenIn(chosen->actions);
}

// "chance --type T [--periods P] [--codes N]": a command's form, for the list under --help; a
// command of actions has one form per action, "store seed FILE".
std::string synopsis(const ql::cli::Command& command, const std::string& prefix = {}) {
    if (!command.actions.empty()) {
        std::string lines;
        for (const ql::cli::Command& action : command.actions)
            lines.append(lines.empty() ? "" : "\n  ").append(synopsis(action, prefix + std::string(command.name) + ' '));
        return lines;
    }
    std::string line = prefix + std::string(command.name);
    for (const ql::cli::PositionalSpec& positional : command.positionals)
        line.append(positional.optional ? " [" : " ")
            .append(positional.name)
            .append(positional.optional ? "]" : "");
    for (const ql::cli::OptionSpec& option : command.options) {
        std::string form(option.name);
        if (option.takesValue)
            form.append(" ").append(option.valueName.empty() ? "TEXT" : option.valueName);
        line.append(option.required ? " " + form : " [" + form + "]");
    }
    return line;
}

// The arguments as the parser took them, for the command's own reading.
ql::cli::Invocation invocationOf(const Declared& declared) {
    ql::cli::Invocation invocation;
    invocation.command = declared.command;
    for (const CLI::Option* positional : declared.positionals)
        if (positional->count() > 0)
            invocation.positional.push_back(positional->results().front());
    for (const auto& [entry, option] : declared.options)
        if (option->count() > 0)
            invocation.options[std::string(entry->name)] = entry->takesValue ? option->results().back() : "";
    return invocation;
}

// The one error line of a run that failed on the way, for the exception in flight (if any).
// Nothing here allocates: the failure may be that memory ran out.
void reportFailure() {
    const char* reason = "the command failed unexpectedly";
    try {
        if (const std::exception_ptr failure = std::current_exception())
            std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        reason = "not enough memory to finish the command";
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
    }
    std::cerr << "error: " << reason << std::endl;
}

// A failure on a worker thread cannot reach main's catch; it ends the run the same way.
[[noreturn]] void terminateWithErrorLine() {
    reportFailure();
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::set_terminate(terminateWithErrorLine);
    CLI::App app("The command-line engine: the plans, the formula search, the analyses and the texts of "
                 "the window program, for scripts and bots. Subcommands marked [history] read a "
                 "draw-data reply on standard input.",
                 "qingluan-engine");
    app.require_subcommand(1);
    std::vector<Declared> declared;
    std::string forms = "Forms (qingluan-engine SUBCOMMAND --help says more):";
    for (const ql::cli::Command& command : ql::cli::registeredCommands()) {
        declared.push_back(declare(app, command));
        forms.append("\n  ").append(synopsis(command)); // indented: the manual page keeps each on its line
    }
    app.footer(forms);
    ql::finishCommandLine(app, "qingluan-engine " + std::string(ql::build::kVersionText));
    if (const std::optional<int> status = ql::parseCommandLine(app, argc, argv, std::cout, std::cerr))
        return *status;
    const Declared& chosen = chosenIn(declared);
    const std::string commandWords = ql::commandPath(app); // "qingluan-engine store seed"
    ql::cli::HeldOutput held;
    std::ostream out(&held);
    ql::cli::Io io{std::cin, out, std::cerr, held};
    try {
        const int code = chosen.command->run(invocationOf(chosen), io);
        if (code == 0 || code == 1) {
            held.writeTo(std::cout);
            std::cout.flush();
        }
        return code;
    } catch (const ql::cli::WrongCall& error) {
        std::cerr << ql::wrongCallLine(error.what(), commandWords);
        return ql::kWrongCallExit;
    } catch (const ql::cli::UsageError& error) {
        std::cerr << "error: " << error.what() << '\n';
        return ql::kWrongCallExit;
    } catch (...) {
        // Whatever the command wrote so far is dropped, unless it keeps it: a failed run prints no
        // partial result, but a search's rows found before its failure go out before the error line.
        if (held.keepsOnFailure()) {
            try {
                held.writeTo(std::cout);
                std::cout.flush();
            } catch (...) {
            }
        }
        reportFailure();
        return 1;
    }
}
