// escape, unescape, scramble and unscramble: the texts of the query page.

#include "cli/command.h"
#include "net/escape_text.h"
#include "net/scramble.h"

#include <random>

namespace ql::cli {

namespace {

int runEscape(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    // The text is printed escaped, followed by a newline.
    io.out << escapeText(call.argument(0, "TEXT")) << '\n';
    return 0;
}

int runUnescape(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    // The escaped text is printed back as the text it stands for.
    io.out << unescapeText(call.argument(0, "TEXT")) << '\n';
    return 0;
}

// Like the query configuration, an offset outside 100..600 (or none) means the built-in default.
int scrambleOffsetOption(const Invocation& call) {
    // An absent --offset reads as 0, which lies outside 100 to 600 and so gives the built-in
    // default.
    return effectiveScrambleOffset(call.integer("--offset", 0));
}

int runScramble(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    const std::string& text = call.argument(0, "TEXT");
    const int offset = scrambleOffsetOption(call);
    // Without --salt the salt comes from std::random_device, so two runs on the same text may
    // print different digits.
    if (!call.has("--salt")) {
        std::random_device random;
        io.out << scrambleParameter(text, offset, random) << '\n';
        return 0;
    }
    // The declaration bounds the salt for every offset; this offset may allow fewer.
    const int salt = static_cast<int>(
        parseInteger(call.value("--salt", ""), "--salt", kMinScrambleSalt, maxScrambleSalt(offset)));
    io.out << scrambleParameter(text, offset, salt) << '\n';
    return 0;
}

int runUnscramble(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    const std::string& digits = call.argument(0, "DIGITS");
    const UnscrambleResult result = unscrambleParameter(digits, scrambleOffsetOption(call));
    // A digit text that does not unscramble becomes a UsageError with the result's own error text.
    if (!result.ok())
        throw UsageError(result.error);
    io.out << result.text << '\n';
    return 0;
}

// The range of plus or minus one billion only bounds the parse. The default text is shown by
// --help and never parsed, since every read passes the fallback 0.
const OptionSpec kOffsetOption{"--offset", true,
                               "The scramble offset; one outside 100 to 600 (or none) is the built-in default",
                               "the built-in default",
                               "O",
                               false,
                               ValueCheck::whole(-1000000000, 1000000000)};

const RegisterCommand escapeCommand{
    {"escape", "Print the text escaped as the query page sends it", {{"TEXT", "The text"}}, {}, runEscape}};
const RegisterCommand unescapeCommand{{"unescape",
                                       "Print the text an escaped text stands for",
                                       {{"TEXT", "The escaped text"}},
                                       {},
                                       runUnescape}};
const RegisterCommand scrambleCommand{
    {"scramble",
     "Print the digit text that carries a text to the query page",
     {{"TEXT", "The text"}},
     {kOffsetOption, {"--salt",
                      true,
                      "The salt, at most what the offset in force allows; random when absent",
                      {},
                      "S",
                      false,
                      ValueCheck::whole(kMinScrambleSalt, maxScrambleSalt(kMinScrambleOffset))}},
     runScramble}};
const RegisterCommand unscrambleCommand{{"unscramble",
                                         "Print the text a scrambled digit text carries",
                                         {{"DIGITS", "The scrambled digits"}},
                                         {kOffsetOption},
                                         runUnscramble}};

} // namespace

} // namespace ql::cli
