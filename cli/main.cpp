// qingluan-engine: the command-line front of the computing core.

#include "cli/command.h"
#include "cli/held_output.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

namespace {

void printUsage(std::ostream& err) {
    err << "usage: qingluan-engine <subcommand> [arguments]\nsubcommands:";
    for (const ql::cli::Command& command : ql::cli::registeredCommands())
        err << ' ' << command.name;
    err << '\n';
    for (const ql::cli::Command& command : ql::cli::registeredCommands())
        if (!command.usage.empty())
            err << '\n' << command.usage << '\n';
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
    if (argc < 2) {
        std::cerr << "error: missing subcommand\n";
        printUsage(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h") {
        printUsage(std::cout);
        return 0;
    }
    const ql::cli::Command* command = nullptr;
    for (const ql::cli::Command& candidate : ql::cli::registeredCommands())
        if (candidate.name == name)
            command = &candidate;
    if (!command) {
        std::cerr << "error: unknown subcommand '" << name << "'\n";
        printUsage(std::cerr);
        return 2;
    }
    ql::cli::HeldOutput held;
    std::ostream out(&held);
    ql::cli::Io io{std::cin, out, std::cerr, held};
    try {
        const ql::cli::Invocation invocation =
            ql::cli::parseArguments(*command, std::vector<std::string>(argv + 2, argv + argc));
        const int code = command->run(invocation, io);
        if (code == 0 || code == 1) {
            held.writeTo(std::cout);
            std::cout.flush();
        }
        return code;
    } catch (const ql::cli::UsageError& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 2;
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
