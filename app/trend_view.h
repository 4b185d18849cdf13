#pragma once
// The trend canvas `画板1`: a chart of the record grid's newest draws.

#include <string_view>

namespace ql::app {

class MainWindow;

// Draws the chart of `kind` ("后一", "后二", "后三", "后四", "五星") over `draws` grid rows.
void redrawTrendChart(MainWindow& window, std::string_view kind, int draws);

} // namespace ql::app
