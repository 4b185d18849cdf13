#pragma once
// A canvas that keeps the drawing operations, each with the colour in force, so a drawing can be
// inspected, written out or replayed onto another canvas.

#include "analysis/canvas.h"

#include <string>
#include <vector>

namespace ql {

struct CanvasOp {
    enum class Kind { Clear, Line, Text };
    Kind kind = Kind::Clear;
    int x1 = 0; // a text's point is (x1, y1)
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    std::string text;
    unsigned colour = 0; // pen colour of a line, text colour of a text
};

class RecordingCanvas : public Canvas {
  public:
    void clear() override;
    void setPenColour(unsigned colour) override { m_penColour = colour; }
    void line(int x1, int y1, int x2, int y2) override;
    void setTextColour(unsigned colour) override { m_textColour = colour; }
    void text(int x, int y, std::string_view text) override;

    const std::vector<CanvasOp>& ops() const { return m_ops; }

    // Draws the recorded operations onto another canvas, setting each one's colour first.
    void replay(Canvas& target) const;

  private:
    std::vector<CanvasOp> m_ops;
    unsigned m_penColour = 0;
    unsigned m_textColour = 0;
};

} // namespace ql
