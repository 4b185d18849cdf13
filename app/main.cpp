// qingluan: the window program.

#include "app/main_window.h"
#include "app/start_window.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qingluan"));
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    ql::app::MainWindow mainWindow;
    ql::app::StartWindow startWindow;
    startWindow.show();
    return QApplication::exec();
}
