/*
 * Paints the program's icon in code. appIconImage draws a filled disc with the character 鸾 centred
 * on a transparent square, and appIcon collects four such images into one QIcon, from which Qt
 * picks the size nearest to each use.
 */
#include "app/widgets/app_icon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace ql::app {

QIcon appIcon() {
    QIcon icon;
    for (const int size : {16, 18, 32, 64})
        icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}

QImage appIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(image.rect());
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // The glyph takes five eighths of the side: for example, 20 pixels in a 32-pixel icon, which
    // leaves a rim of disc around it.
    font.setPixelSize(size * 5 / 8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x7f, 0xe0, 0xd0));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("鸾"));
    return image;
}

} // namespace ql::app
