/*
 * Keeps the table of subcommands and reads an invocation's arguments against the command's
 * declarations. Each RegisterCommand object built at namespace scope inserts its Command into one
 * function-local vector, kept sorted by name, which registeredCommands hands out. The typed
 * readers of Invocation find the option's OptionSpec through the Command the invocation points to.
 * An option that is undeclared, or declared with another kind, is a logic_error. Values the user
 * gave that are no number or out of range become WrongCall through parseInteger and parseNumber,
 * and acceptedFormula refuses over-long formula text with a UsageError.
 */
#include "cli/command.h"

#include "formula/formula_length.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace ql::cli {

namespace {

// A function-local static and not a namespace-scope vector: registrations run while other files'
// statics are initialised, in an unspecified order, and the local static is built on its first
// call, so it exists before the first insertion.
std::vector<Command>& commandTable() {
    static std::vector<Command> table;
    return table;
}

} // namespace

RegisterCommand::RegisterCommand(Command command) {
    // In the order of their names, whatever order the files start in.
    std::vector<Command>& table = commandTable();
    // Inserting before the first entry with a greater name keeps the table sorted. An equal name
    // goes after the entry already there, so both are kept, in the order they registered.
    const auto at = std::find_if(table.begin(), table.end(),
                                 [&](const Command& other) { return other.name > command.name; });
    table.insert(at, std::move(command));
}

const std::vector<Command>& registeredCommands() {
    return commandTable();
}

// A flag that is present yields its stored empty string, not the fallback; only an absent option
// gives the fallback.
std::string Invocation::value(std::string_view option, std::string_view fallback) const {
    const auto it = options.find(option);
    return it == options.end() ? std::string(fallback) : it->second;
}

// A linear search of the command's declared options. With no command set, every option counts as
// undeclared.
const OptionSpec& Invocation::declared(std::string_view option) const {
    if (command)
        for (const OptionSpec& entry : command->options)
            if (entry.name == option)
                return entry;
    throw std::logic_error("option " + std::string(option) + " is read but not declared");
}

// The declared default text is parsed with the declared range, so "4" under whole(1, 1000000)
// gives 4. An empty or non-numeric default throws a WrongCall naming "the declared default of" the
// option.
long long Invocation::integer(std::string_view option) const {
    const OptionSpec& entry = declared(option);
    return integer(option, parseInteger(entry.defaultText, "the declared default of " + std::string(option),
                                        entry.value.low, entry.value.high));
}

double Invocation::number(std::string_view option) const {
    return number(option, parseNumber(declared(option).defaultText, "the declared default of " + std::string(option)));
}

// The kind is checked before the value is looked up, so a misdeclared option fails even when
// absent. A present value is parsed again with the declared bounds.
long long Invocation::integer(std::string_view option, long long fallback) const {
    const ValueCheck& check = declared(option).value;
    if (check.kind != ValueCheck::Kind::Whole)
        throw std::logic_error("option " + std::string(option) + " is read as a whole number but not declared one");
    const auto it = options.find(option);
    if (it == options.end())
        return fallback;
    return parseInteger(it->second, option, check.low, check.high);
}

// Like the whole-number reader: the kind must be Number, and an absent option gives the fallback
// without any parsing.
double Invocation::number(std::string_view option, double fallback) const {
    if (declared(option).value.kind != ValueCheck::Kind::Number)
        throw std::logic_error("option " + std::string(option) + " is read as a number but not declared one");
    const auto it = options.find(option);
    return it == options.end() ? fallback : parseNumber(it->second, option);
}

long long Invocation::wholeArgument(std::size_t i, std::string_view what) const {
    // argument() runs first, so a missing argument is reported as a WrongCall before the
    // declaration is checked.
    const std::string& text = argument(i, what);
    if (!command || i >= command->positionals.size() ||
        command->positionals[i].value.kind != ValueCheck::Kind::Whole)
        throw std::logic_error("argument " + std::string(what) + " is read as a whole number but not declared one");
    const ValueCheck& check = command->positionals[i].value;
    return parseInteger(text, what, check.low, check.high);
}

const std::string& Invocation::argument(std::size_t i, std::string_view what) const {
    if (i >= positional.size())
        throw WrongCall("missing argument " + std::string(what));
    return positional[i];
}

// With count 2 and three positionals, the message quotes positional[2], the first one too many.
void Invocation::expectAtMost(std::size_t count) const {
    if (positional.size() > count)
        throw WrongCall("unexpected argument '" + positional[count] + "'");
}

// The parsed value is thrown away; only the WrongCall on a bad value matters. Text accepts
// anything.
void ValueCheck::check(std::string_view text, std::string_view what) const {
    switch (kind) {
    case Kind::Text:
        return;
    case Kind::Whole:
        parseInteger(text, what, low, high);
        return;
    case Kind::Number:
        parseNumber(text, what);
        return;
    }
}

// Bounds at or beyond the int limits count as open. whole(INT_MIN, INT_MAX) adds nothing, whole(1,
// INT_MAX) gives " (at least 1)", and whole(0, 1000) gives " (0 to 1000)".
std::string ValueCheck::helpText() const {
    if (kind != Kind::Whole)
        return {};
    const bool bottomless = low <= std::numeric_limits<int>::min();
    const bool endless = high >= std::numeric_limits<int>::max();
    if (bottomless && endless)
        return {};
    if (endless)
        return " (at least " + std::to_string(low) + ")";
    if (bottomless)
        return " (at most " + std::to_string(high) + ")";
    return " (" + std::to_string(low) + " to " + std::to_string(high) + ")";
}

long long parseInteger(std::string_view text, std::string_view what, long long low, long long high) {
    long long value = 0;
    // from_chars takes an optional leading '-' but no '+' or whitespace, and it reports
    // errc::result_out_of_range for a text beyond long long.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end-pointer test refuses trailing text. "12x" reads 12 and stops at 'x', so it is
    // refused, and so is "0x10".
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < low || value > high)
        throw WrongCall(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not '" + std::string(text) + "'");
    return value;
}

double parseNumber(std::string_view text, std::string_view what) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars for double accepts "inf" and "nan", so isfinite is what refuses them. An empty
    // text fails with an error code.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        throw WrongCall(std::string(what) + " must be a number, not '" + std::string(text) + "'");
    return value;
}

// Returns the reference it was given, so a caller can pass argument() through it and keep the
// reference without a copy.
const std::string& acceptedFormula(const std::string& text, std::string_view what) {
    if (!formulaLengthAccepted(text))
        throw UsageError(std::string(what) + " is " + std::to_string(text.size()) +
                         " bytes long; formulas are limited to " + std::to_string(kFormulaLengthLimit) +
                         " bytes");
    return text;
}

} // namespace ql::cli
