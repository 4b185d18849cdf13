#pragma once
// The subcommands of qingluan-engine: each commands_*.cpp file registers its own.

#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ql::cli {

class HeldOutput;

// Input the command refuses (a bound, a history too short for the window): main prints
// "error: <reason>" and exits 2 with nothing on standard output.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A wrong call (a missing argument, an option's value that is no number or out of range): the
// same, in the shape of every wrong call, with the subcommand and a hint to run its --help.
struct WrongCall : UsageError {
    using UsageError::UsageError;
};

// What an option's or an argument's value must be; the parser refuses any other value with one
// wrong-call line before the command runs, and --help states it.
struct ValueCheck {
    enum class Kind { Text, Whole, Number };
    Kind kind = Kind::Text;
    long long low = 0; // Whole: the range
    long long high = 0;

    static ValueCheck whole(long long low, long long high) { return {Kind::Whole, low, high}; }
    static ValueCheck number() { return {Kind::Number}; }
    // The value as the command reads it; a WrongCall naming `what` when it is not such a value.
    void check(std::string_view text, std::string_view what) const;
    // " (0 to 1000)" or " (at least 1)": what --help adds to the option's own text.
    std::string helpText() const;
};

struct OptionSpec {
    std::string_view name; // "--keep-order"
    bool takesValue;
    std::string_view help = {};
    std::string_view defaultText = {}; // shown by --help; empty: none (the option is off when absent)
    std::string_view valueName = {};   // "N", "FILE"; "TEXT" when empty
    bool required = false;
    ValueCheck value = {};
};

// A positional argument, for --help; whether it may be left out the command decides.
struct PositionalSpec {
    std::string_view name; // "EXPR"
    std::string_view help;
    bool optional = false; // shown as "[N]" in the forms
    ValueCheck value = {};
};

struct Command;

// The arguments after the subcommand's name, split into positionals and options. Values the
// declarations check have been checked by the parser already.
class Invocation {
  public:
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> options; // flags map to ""

    bool has(std::string_view option) const { return options.find(option) != options.end(); }
    std::string value(std::string_view option, std::string_view fallback) const;
    // The option read as a whole number, `fallback` when absent. The range is the declaration's:
    // the value is checked against it again, so a caller can never read past it.
    long long integer(std::string_view option, long long fallback) const;
    // The same with the declared default when absent (a declaration whose default is a number).
    long long integer(std::string_view option) const;
    // The option read as a number (decimals and an exponent allowed), `fallback` when absent.
    double number(std::string_view option, double fallback) const;
    double number(std::string_view option) const;

    // Positional argument i; a UsageError naming `what` when it is missing.
    const std::string& argument(std::size_t i, std::string_view what) const;
    // Positional argument i read as a whole number in its declared range.
    long long wholeArgument(std::size_t i, std::string_view what) const;
    // Refuses positionals beyond `count`.
    void expectAtMost(std::size_t count) const;

    // The declarations the values were parsed by.
    const Command* command = nullptr;

  private:
    const OptionSpec& declared(std::string_view option) const;
};

struct Io {
    std::istream& in;  // standard input, binary
    std::ostream& out; // buffered; reaches standard output only when the command succeeds
    std::ostream& err; // standard error
    HeldOutput& held;  // what `out` writes into, for output made only as it goes out
};

struct Command {
    std::string_view name;
    std::string_view summary; // the line of `qingluan-engine --help`, and the start of `SUB --help`
    std::vector<PositionalSpec> positionals;
    std::vector<OptionSpec> options;
    int (*run)(const Invocation&, Io&); // null for a command of actions
    std::string_view footer = {};        // further lines for `SUB --help`
    // The actions of a command that does several things to one file ("store seed FILE"): each is
    // a command of its own under this one's name, with its own --help; one of them must be given.
    std::vector<Command> actions = {};
};

// Registers a subcommand at start-up; used once per command at namespace scope.
struct RegisterCommand {
    explicit RegisterCommand(Command command);
};

const std::vector<Command>& registeredCommands();

// Reads a whole-number text in [low, high]; a WrongCall naming `what` otherwise.
long long parseInteger(std::string_view text, std::string_view what, long long low, long long high);

// Reads a number text (decimals and an exponent allowed, nothing else); a WrongCall naming `what`
// otherwise.
double parseNumber(std::string_view text, std::string_view what);

// The formula text itself; a UsageError naming `what` when it is longer than formulas may be.
const std::string& acceptedFormula(const std::string& text, std::string_view what);

} // namespace ql::cli
