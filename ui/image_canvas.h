#pragma once
// The chart canvas drawn into an image: black background, one-pixel lines, a CJK font.

#include "analysis/canvas.h"
#include "analysis/trend_chart.h"
#include "ui/colour.h"

#include <QColor>
#include <QFont>
#include <QImage>

namespace ql::ui {

// The font of chart texts: WenQuanYi Micro Hei, or another CJK family when it is missing.
QFont chartFont();

class ImageCanvas : public Canvas {
  public:
    explicit ImageCanvas(int width = kChartWidth, int height = kChartHeight);

    void clear() override;
    void setPenColour(unsigned colour) override { m_pen = qColour(colour); }
    void line(int x1, int y1, int x2, int y2) override;
    void setTextColour(unsigned colour) override { m_textColour = qColour(colour); }
    void text(int x, int y, std::string_view text) override;

    const QImage& image() const { return m_image; }

  private:
    QImage m_image;
    QFont m_font;
    QColor m_pen{Qt::black};
    QColor m_textColour{Qt::black};
};

} // namespace ql::ui
