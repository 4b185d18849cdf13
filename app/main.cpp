// qingluan: the window program.

#include "app/application.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qingluan"));
    // The start window hides for good once the main window shows; closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    ql::app::MessageBoxSink messages(nullptr);
    ql::app::Application program(QCoreApplication::applicationDirPath(), messages);
    QObject::connect(&program, &ql::app::Application::finished, &application, [] { QApplication::exit(0); });
    if (!program.start())
        return 0;
    return QApplication::exec();
}
