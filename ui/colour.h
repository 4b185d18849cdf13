#pragma once
// Colour references (0x00BBGGRR, as the program stores colours) as Qt colours and back.

#include <QColor>

namespace ql::ui {

inline QColor qColour(unsigned colourReference) {
    return QColor(static_cast<int>(colourReference & 0xFF), static_cast<int>((colourReference >> 8) & 0xFF),
                  static_cast<int>((colourReference >> 16) & 0xFF));
}

inline unsigned colourReference(QRgb rgb) {
    return static_cast<unsigned>(qRed(rgb)) | static_cast<unsigned>(qGreen(rgb)) << 8 |
           static_cast<unsigned>(qBlue(rgb)) << 16;
}

inline unsigned colourReference(const QColor& colour) {
    return colourReference(colour.rgb());
}

// The colour reference as Qt's 0xAARRGGBB pixel, fully opaque.
inline QRgb qRgbOf(unsigned colourReference) {
    return qRgb(static_cast<int>(colourReference & 0xFF), static_cast<int>((colourReference >> 8) & 0xFF),
                static_cast<int>((colourReference >> 16) & 0xFF));
}

} // namespace ql::ui
