#include "ui/image_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

namespace ql::ui {

QFont chartFont() {
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Droid Sans Fallback"), QStringLiteral("Sans Serif")});
    font.setPixelSize(12);
    return font;
}

ImageCanvas::ImageCanvas(int width, int height)
    : m_image(width, height, QImage::Format_RGB32), m_font(chartFont()) {
    m_image.fill(Qt::black);
}

void ImageCanvas::clear() {
    m_image.fill(Qt::black);
}

void ImageCanvas::line(int x1, int y1, int x2, int y2) {
    QPainter painter(&m_image);
    painter.setPen(QPen(m_pen, 1));
    painter.drawLine(x1, y1, x2, y2);
}

void ImageCanvas::text(int x, int y, std::string_view text) {
    QPainter painter(&m_image);
    painter.setFont(m_font);
    painter.setPen(m_textColour);
    const QFontMetrics metrics(m_font);
    // The point is the text's top-left corner; Qt places text by its baseline.
    painter.drawText(x, y + metrics.ascent(),
                     QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace ql::ui
