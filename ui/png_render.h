#pragma once
// Rendering a recorded drawing to a PNG file, for programs without windows. Free of Qt headers so
// the command-line engine can call it.

#include "analysis/recording_canvas.h"

#include <string>

namespace ql::ui {

// Replays the drawing onto a 346 x 328 image canvas and writes it as PNG. When the process has no
// Qt application yet, one on the "offscreen" platform lives for the call (fonts need it). The
// error text is empty on success.
std::string renderChartPng(const RecordingCanvas& drawing, const std::string& path);

} // namespace ql::ui
