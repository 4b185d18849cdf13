/*
 * Turns the argument vector into ProgramOptions with QCommandLineParser. Besides help, version,
 * the repeatable chat-class option and the hidden replace option, it registers Qt's own
 * application options, hidden from help, so they are accepted rather than reported as unknown.
 * Every error folds into one wrongCall text: the parser's error, an unexpected positional
 * argument, a malformed replacement process number or a chat-class problem. Any chat-class problem
 * also empties the class list.
 */
#include "app/command_line.h"

#include "app/chat_settings.h"
#include "base/ascii_digit.h"

#include <QCommandLineParser>
#include <QStringList>

namespace ql::app {
namespace {

QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The options the application object reads itself: taken here so that they are not refused.
void addQtOptions(QCommandLineParser& parser) {
    // Options here take a value, as in "-style fusion"; the flags below take none.
    const char* const withValue[] = {"platform",      "platformpluginpath",
                                     "platformtheme", "plugin",
                                     "qmljsdebugger", "qwindowgeometry",
                                     "qwindowicon",   "qwindowtitle",
                                     "session",       "style",
                                     "stylesheet",    "display",
                                     "geometry",      "name",
                                     "title",         "visual",
                                     "ncols"};
    const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "cmap"};
    for (const char* name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

ProgramOptions readProgramOptions(const std::vector<std::string>& arguments) {
    // The parser wants option names without the leading "--", so two characters are cut from each
    // constant.
    const QString chatClassName = qtText(kChatClassOption.substr(2));
    const QString replaceName = qtText(kReplaceOption.substr(2));
    QCommandLineParser parser;
    // "-platform offscreen" is one option with its value, as the application object reads it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption chatClass(chatClassName, QString(), QStringLiteral("CLASS"));
    // Started by a self-update: "--replace-old PATH PID", the PID as the one positional argument.
    QCommandLineOption replace(replaceName, QString(), QStringLiteral("PATH"));
    replace.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, chatClass, replace});
    addQtOptions(parser);

    QStringList list;
    for (const std::string& argument : arguments)
        list.append(QString::fromStdString(argument));
    const bool parsed = parser.parse(list);

    ProgramOptions options;
    const std::string noClass = std::string(kChatClassOption) + " needs a window class";
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    for (const QString& value : parser.values(chatClass)) {
        // An empty value such as "--chat-class=" is recorded as an error but still pushed; the
        // list is cleared at the end.
        if (value.isEmpty())
            options.chatClassError = noClass;
        options.chatClasses.push_back(value.toStdString());
    }
    if (!parsed) {
        options.wrongCall = parser.errorText().toStdString();
        if (options.wrongCall.ends_with('.'))
            options.wrongCall.pop_back();
        // When no option is unknown and the parser's error names chat-class, the failure counts as
        // a chat-class problem, such as "prog --chat-class" with nothing after it.
        if (parser.unknownOptionNames().isEmpty() && parser.errorText().contains(chatClassName))
            options.chatClassError = noClass;
    } else if (const qsizetype allowed = parser.isSet(replace) ? 1 : 0;
               parser.positionalArguments().size() > allowed) {
        options.wrongCall =
            "unexpected argument '" + parser.positionalArguments().at(allowed).toStdString() + "'";
    } else if (allowed == 1) {
        // A process number has at most 9 digits here, so it always fits.
        const std::string pid = parser.positionalArguments().isEmpty()
                                    ? std::string()
                                    : parser.positionalArguments().front().toStdString();
        // The process number must be all digits and at most nine of them; otherwise wrongCall
        // explains the call and no replacement is set.
        if (isDigitText(pid) && pid.size() <= 9)
            options.replacement = Replacement{parser.value(replace).toStdString(), std::stoll(pid)};
        else
            options.wrongCall = std::string(kReplaceOption) + " needs a program and its process number";
    }
    // A chat-class error becomes wrongCall only when no earlier reason was found.
    if (options.wrongCall.empty() && !options.chatClassError.empty())
        options.wrongCall = options.chatClassError;
    // The classes are cleared on any chat-class error, so a partly valid list is never used.
    if (!options.chatClassError.empty())
        options.chatClasses.clear();
    return options;
}

} // namespace ql::app
