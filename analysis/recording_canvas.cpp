/*
 * Records each canvas call as a CanvasOp and plays the list back. Colour setters are not recorded
 * themselves; their value is stamped onto each later line or text, and replay sets that colour on
 * the target before each operation.
 */
#include "analysis/recording_canvas.h"

namespace ql {

void RecordingCanvas::clear() {
    // A default CanvasOp is a Clear with zero coordinates and colour.
    m_ops.push_back(CanvasOp{});
}

void RecordingCanvas::line(int x1, int y1, int x2, int y2) {
    m_ops.push_back(CanvasOp{CanvasOp::Kind::Line, x1, y1, x2, y2, {}, m_penColour});
}

void RecordingCanvas::text(int x, int y, std::string_view text) {
    m_ops.push_back(CanvasOp{CanvasOp::Kind::Text, x, y, 0, 0, std::string(text), m_textColour});
}

void RecordingCanvas::replay(Canvas& target) const {
    for (const CanvasOp& op : m_ops) {
        switch (op.kind) {
        case CanvasOp::Kind::Clear:
            target.clear();
            break;
        case CanvasOp::Kind::Line:
            target.setPenColour(op.colour);
            target.line(op.x1, op.y1, op.x2, op.y2);
            break;
        case CanvasOp::Kind::Text:
            target.setTextColour(op.colour);
            target.text(op.x1, op.y1, op.text);
            break;
        }
    }
}

} // namespace ql
