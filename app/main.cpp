// qingluan: the window program.

#include "app/application.h"
#include "app/widgets/message_sink.h"
#include "net/self_update.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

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
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qingluan"));
    // The start window hides for good once the main window shows; closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    const std::vector<std::string> arguments(argv, argv + argc);
    if (const auto replacement = ql::readReplacementArguments(arguments))
        removeReplacedExecutableLater(*replacement);

    ql::app::MessageBoxSink messages(nullptr);
    ql::app::Application program(QCoreApplication::applicationDirPath(), messages);
    QObject::connect(&program, &ql::app::Application::finished, &application, [] { QApplication::exit(0); });
    if (!program.start())
        return 0;
    return QApplication::exec();
}
