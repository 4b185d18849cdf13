#include "cli/command.h"

#include "formula/formula_length.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace ql::cli {

namespace {

std::vector<Command>& commandTable() {
    static std::vector<Command> table;
    return table;
}

} // namespace

RegisterCommand::RegisterCommand(Command command) {
    // In the order of their names, whatever order the files start in.
    std::vector<Command>& table = commandTable();
    const auto at = std::find_if(table.begin(), table.end(),
                                 [&](const Command& other) { return other.name > command.name; });
    table.insert(at, std::move(command));
}

const std::vector<Command>& registeredCommands() {
    return commandTable();
}

std::string Invocation::value(std::string_view option, std::string_view fallback) const {
    const auto it = options.find(option);
    return it == options.end() ? std::string(fallback) : it->second;
}

long long Invocation::integer(std::string_view option, long long fallback, long long low,
                              long long high) const {
    const auto it = options.find(option);
    if (it == options.end())
        return fallback;
    return parseInteger(it->second, option, low, high);
}

double Invocation::number(std::string_view option, double fallback) const {
    const auto it = options.find(option);
    return it == options.end() ? fallback : parseNumber(it->second, option);
}

const std::string& Invocation::argument(std::size_t i, std::string_view what) const {
    if (i >= positional.size())
        throw WrongCall("missing argument " + std::string(what));
    return positional[i];
}

void Invocation::expectAtMost(std::size_t count) const {
    if (positional.size() > count)
        throw WrongCall("unexpected argument '" + positional[count] + "'");
}

long long parseInteger(std::string_view text, std::string_view what, long long low, long long high) {
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < low || value > high)
        throw WrongCall(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not '" + std::string(text) + "'");
    return value;
}

double parseNumber(std::string_view text, std::string_view what) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        throw WrongCall(std::string(what) + " must be a number, not '" + std::string(text) + "'");
    return value;
}

const std::string& acceptedFormula(const std::string& text, std::string_view what) {
    if (!formulaLengthAccepted(text))
        throw UsageError(std::string(what) + " is " + std::to_string(text.size()) +
                         " bytes long; formulas are limited to " + std::to_string(kFormulaLengthLimit) +
                         " bytes");
    return text;
}

} // namespace ql::cli
