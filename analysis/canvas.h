#pragma once
// The drawing surface of a chart: the operations the trend chart needs, in pixels with y growing
// downwards and colours as references 0x00BBGGRR. Texts are UTF-8.

#include <string_view>

namespace ql {

class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual void clear() = 0;
    virtual void setPenColour(unsigned colour) = 0;
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    virtual void setTextColour(unsigned colour) = 0;
    // Writes the text with its top-left corner at (x, y).
    virtual void text(int x, int y, std::string_view text) = 0;
};

} // namespace ql
