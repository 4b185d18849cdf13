// qingluan: the window program.

#include "app/application.h"

#include "net/self_update.h"

#include <QApplication>
#include <QFont>

#include <thread>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qingluan"));
    // The start window hides for good once the main window shows; closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    // Started by a self-update: the old executable is removed once its process has ended. The
    // waiting thread touches nothing but that file, so it may outlive the windows.
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const auto replacement = ql::readReplacementArguments(arguments))
        std::thread([replacement = *replacement] { ql::removeReplacedExecutable(replacement); }).detach();

    ql::app::MessageBoxSink messages(nullptr);
    ql::app::Application program(QCoreApplication::applicationDirPath(), messages);
    QObject::connect(&program, &ql::app::Application::finished, &application, [] { QApplication::exit(0); });
    if (!program.start())
        return 0;
    return QApplication::exec();
}
