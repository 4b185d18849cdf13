#pragma once
// The drawing canvas on an image: the trend charts (black background, one-pixel lines) and the
// plan picture (`画板2`, in the colours of the publication text), both with a CJK font.

#include "analysis/trend_chart.h"
#include "chat/picture_canvas.h"
#include "ui/colour.h"

#include <QColor>
#include <QFont>
#include <QImage>

namespace ql::ui {

// The font of chart texts: WenQuanYi Micro Hei, or another CJK family when it is missing.
QFont chartFont();

class ImageCanvas : public PictureCanvas {
  public:
    explicit ImageCanvas(int width = kChartWidth, int height = kChartHeight);

    void clear() override;
    void setPenColour(unsigned colour) override { m_pen = qColour(colour); }
    void line(int x1, int y1, int x2, int y2) override;
    void setTextColour(unsigned colour) override { m_textColour = qColour(colour); }
    void text(int x, int y, std::string_view text) override;
    void setBackgroundColour(unsigned colour) override { m_background = qColour(colour); }
    void setHeight(int pixels) override;
    Picture picture() const override;

    const QImage& image() const { return m_image; }

  private:
    int m_width;
    QImage m_image; // null while the height is 0
    QFont m_font;
    QColor m_background{Qt::black};
    QColor m_pen{Qt::black};
    QColor m_textColour{Qt::black};
};

} // namespace ql::ui
