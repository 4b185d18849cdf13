/*
 * Implements the picture canvas on a Qt RGB32 image of fixed width. setHeight replaces the image,
 * which is null at a height of zero, and every drawing call returns early on a null image. A new
 * background colour shows only at the next clear or setHeight, since only they fill with it.
 */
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
    : m_width(width), m_image(width, height, QImage::Format_RGB32), m_font(chartFont()) {
    m_image.fill(m_background);
}

void ImageCanvas::clear() {
    m_image.fill(m_background);
}

void ImageCanvas::setHeight(int pixels) {
    // A height of zero or below leaves a null image, so picture() reports height 0 and line and
    // text draw nothing.
    m_image = pixels > 0 ? QImage(m_width, pixels, QImage::Format_RGB32) : QImage();
    m_image.fill(m_background);
}

Picture ImageCanvas::picture() const {
    Picture picture;
    picture.width = m_width;
    picture.height = m_image.isNull() ? 0 : m_image.height();
    // At 346 x 328 this reserves 113,488 entries.
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        // RGB32 rows are 32-bit QRgb values, so a row can be read as an array; colourReference
        // drops alpha and moves red and blue into the program's 0x00BBGGRR order.
        const auto* row = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(colourReference(row[x]));
    }
    return picture;
}

void ImageCanvas::line(int x1, int y1, int x2, int y2) {
    if (m_image.isNull())
        return;
    QPainter painter(&m_image);
    painter.setPen(QPen(m_pen, 1));
    painter.drawLine(x1, y1, x2, y2);
}

void ImageCanvas::text(int x, int y, std::string_view text) {
    if (m_image.isNull())
        return;
    QPainter painter(&m_image);
    painter.setFont(m_font);
    painter.setPen(m_textColour);
    const QFontMetrics metrics(m_font);
    // The point is the text's top-left corner; Qt places text by its baseline.
    painter.drawText(x, y + metrics.ascent(),
                     QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace ql::ui
