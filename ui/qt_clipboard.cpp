/*
 * Puts texts and pictures on the system clipboard through Qt and converts pictures of colour
 * references into RGB32 images.
 */
#include "ui/qt_clipboard.h"

#include "ui/colour.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace ql::ui {

std::string QtClipboard::text() const {
    return QGuiApplication::clipboard()->text().toStdString();
}

void QtClipboard::setText(const std::string& utf8) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

void QtClipboard::setPicture(const Picture& picture) {
    const QImage image = toImage(picture);
    // An empty picture clears the clipboard instead of leaving its earlier content there.
    if (image.isNull())
        QGuiApplication::clipboard()->clear();
    else
        QGuiApplication::clipboard()->setImage(image);
}

QImage toImage(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x)
            row[x] = qRgbOf(picture.at(x, y));
    }
    return image;
}

} // namespace ql::ui
