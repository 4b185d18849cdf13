#include "app/widgets/app_icon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace ql::app {

QIcon appIcon() {
    QIcon icon;
    for (const int size : {16, 18, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(pixmap.rect());
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(size * 5 / 8);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0x7f, 0xe0, 0xd0));
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("鸾"));
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace ql::app
