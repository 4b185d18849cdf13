#pragma once
// The trend chart of the newest draws for one digit selection, drawn on a 346 x 328 canvas.

#include "analysis/canvas.h"
#include "draw/draw_history.h"

#include <optional>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr int kChartWidth = 346;
inline constexpr int kChartHeight = 328;

inline constexpr unsigned kChartGuideColour = 0xFFFF00;  // cyan
inline constexpr unsigned kChartLineColour = 0x0000FF;   // red
inline constexpr unsigned kChartLabelColour = 0x00FFFF;  // yellow
inline constexpr unsigned kChartHeaderColour = 0x00FF00; // green
inline constexpr unsigned kChartNoticeColour = 0xFFFFFF; // white

// One chart kind: "后一", "后二", "后三", "后四" or "五星".
struct TrendChartKind {
    std::string_view name;
    int draws;  // the draws its button charts
    int digits; // k: the selection is the last k characters of the result
    int xStep;  // x of point i is xStep * i
    int yTimes; // y of point i is 260 - v * yTimes / yOver - yOffset
    int yOver;
    int yOffset;
    double bigAbove; // counted as 大 when v exceeds it
    std::string_view firstLine;
    std::string_view rangeLine;
};

std::optional<TrendChartKind> trendChartKind(std::string_view name);

// Draws the chart of `draws` rows of the grid (newest first) for the kind named; `notice` is the
// deciphered text written in white at (6, 30). With fewer than `draws` rows loaded only the three
// guide lines are drawn. False, with nothing drawn, for an unknown kind.
bool drawTrendChart(Canvas& canvas, const std::vector<GridRow>& rows, int draws, std::string_view kind,
                    std::string_view notice);

} // namespace ql
