// qingluan: the window program.

#include "app/application.h"
#include "app/chat_settings.h"
#include "app/command_line.h"
#include "app/program_location.h"
#include "app/single_instance.h"
#include "app/update_install.h"
#include "app/widgets/message_sink.h"
#include "app/window_log.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

#include <iostream>

namespace {

// Started by a self-update: the old executable is removed once its process has ended, looked at
// from the event loop so no thread outlives the program.
void removeReplacedExecutableLater(const ql::Replacement& replacement) {
    auto* timer = new QTimer(QCoreApplication::instance());
    auto attempts = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, replacement, attempts] {
        constexpr int kAttempts = 300; // 30 seconds
        if (ql::removeReplacedExecutableIfEnded(replacement) != ql::ReplacedCleanup::Waiting ||
            ++*attempts >= kAttempts)
            timer->deleteLater();
    });
    timer->start(100);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    // Where this copy keeps its record file is known before any window: --help says it without a display.
    const ql::app::ProgramLocation location = ql::app::locateProgram();
    if (const std::optional<int> code = ql::app::answerCommandLine(arguments, location, std::cout, std::cerr))
        return *code;
    std::string optionError; // answered above: a --chat-class without a class is a wrong call
    const ql::WindowClasses chatClasses = ql::app::chatClassOptions(arguments, optionError);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qingluan"));
    // Desktop shells find the menu entry and icon of an installed copy by this name.
    QApplication::setDesktopFileName(QStringLiteral("qingluan"));
    ql::app::logShownWindows(application);
    // The start window hides for good once the main window shows; closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    const std::optional<ql::Replacement> replacement = ql::app::readProgramOptions(arguments).replacement;
    if (replacement)
        removeReplacedExecutableLater(*replacement);

    ql::app::MessageBoxSink messages(nullptr);
    if (const std::string failure = ql::app::prepareRecordFolder(location); !failure.empty()) {
        messages.show(ql::app::kStoreOpenFailedMessage + QString::fromStdString(failure),
                      ql::app::kDefaultMessageTitle);
        return 0;
    }
    const QString recordFolder = QString::fromStdString(*location.recordFolder);
    // A second window on the record file would overwrite the first one's settings and lists.
    ql::app::SingleInstance instance(recordFolder);
    // Started by a self-update, the old program is still ending and holds the folder a moment longer.
    if (!ql::app::claimOrSay(instance, messages,
                             replacement ? ql::app::kReplacedProgramWait : std::chrono::milliseconds(0)))
        return 0;
    QObject::connect(&instance, &ql::app::SingleInstance::raiseRequested, &ql::app::raiseVisibleWindows);
    ql::app::Application program(recordFolder, messages, ql::app::ServerAddresses::fromBuild(),
                                 location.portable());
    program.setChatClasses(ql::app::chatClassSetting(chatClasses));
    QObject::connect(&program, &ql::app::Application::finished, &application, [] { QApplication::exit(0); });
    if (!program.start())
        return 0;
    return QApplication::exec();
}
