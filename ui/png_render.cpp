/*
 * Renders a recorded chart drawing into a PNG file and creates a temporary offscreen Qt GUI
 * application when the process has none.
 */
#include "ui/png_render.h"

#include "ui/image_canvas.h"

#include <QGuiApplication>
#include <QString>

#include <memory>

namespace ql::ui {

std::string renderChartPng(const RecordingCanvas& drawing, const std::string& path) {
    std::unique_ptr<QGuiApplication> application;
    if (!QGuiApplication::instance()) {
        // Rendering into an image needs no display, so the offscreen platform serves everywhere.
        static int argc = 3;
        static char name[] = "qingluan-engine";
        static char platformOption[] = "-platform";
        static char platform[] = "offscreen";
        static char* argv[] = {name, platformOption, platform, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Declared after the application, so it is destroyed before it.
    ImageCanvas canvas;
    drawing.replay(canvas);
    if (!canvas.image().save(QString::fromStdString(path), "PNG"))
        return "cannot write the PNG file " + path;
    return {};
}

} // namespace ql::ui
