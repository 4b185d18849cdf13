// Paints the program's icon into the hicolor theme folders the package installs:
//   qingluan-paint-icons DIR SIZE...  writes DIR/<SIZE>x<SIZE>/apps/qingluan.png for each size.

#include "app/widgets/app_icon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    // The program name, DIR and at least one size are required; usage errors exit with 2.
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: qingluan-paint-icons DIR SIZE...\n");
        return 2;
    }
    // Sizes are written in order, so when a later size is bad or fails, the icons for the sizes
    // before it are already on disk.
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        bool number = false;
        const int size = arguments[i].toInt(&number);
        if (!number || size < 16 || size > 1024) {
            std::fprintf(stderr, "error: not an icon size: %s\n", qPrintable(arguments[i]));
            return 2;
        }
        // For example, DIR "out" and size 48 give the folder "out/48x48/apps".
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments[1]).arg(size);
        const QString file = folder + QStringLiteral("/qingluan.png");
        // A folder that cannot be made, or a PNG that cannot be saved, exits with 1.
        if (!QDir().mkpath(folder) || !ql::app::appIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "error: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
