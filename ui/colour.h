#pragma once
// Colour references (0x00BBGGRR, as the program stores colours) as Qt colours.

#include <QColor>

namespace ql::ui {

inline QColor qColour(unsigned colourReference) {
    return QColor(static_cast<int>(colourReference & 0xFF), static_cast<int>((colourReference >> 8) & 0xFF),
                  static_cast<int>((colourReference >> 16) & 0xFF));
}

} // namespace ql::ui
