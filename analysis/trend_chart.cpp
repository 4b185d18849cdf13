/*
 * Draws the trend chart. trendChartKind looks a kind up in a fixed table. drawTrendChart clears
 * the canvas and draws three guide lines, then connects one point per charted draw from the oldest
 * to the newest, counting 大, 小, 单 and 双 as it goes. Last it writes the header, range, tally and
 * notice texts.
 */
#include "analysis/trend_chart.h"

#include "analysis/selection_text.h"
#include "base/number_text.h"

#include <string>

namespace ql {

namespace {

// Each entry follows the field order of TrendChartKind. For 后二, v = 49 gives y = 260 - 49 * 2 / 1
// - 1 = 161, and point i sits at x = 3 * i.
constexpr TrendChartKind kKinds[] = {
    {"后一", 60, 1, 5, 20, 1, 10, 4, "当前走势：个位走势  最新期号：", "统计期数：60  范围："},
    {"后二", 99, 2, 3, 2, 1, 1, 49, "当前走势：后二走势  最新期号：", "统计期数：99  范围："},
    {"后三", 99, 3, 3, 1, 5, 1, 499, "当前走势：后三走势  最新期号：", "统计期数：99  范围："},
    {"后四", 99, 4, 3, 1, 50, 1, 4999, "当前走势：后四走势  最新期号：", "统计期数：99  范围："},
    {"五星", 99, 5, 3, 1, 500, 1, 49999, "当前走势：五星走势  最新期号：", "统计期数：99  范围："},
};

constexpr int kBaseLine = 260;

} // namespace

std::optional<TrendChartKind> trendChartKind(std::string_view name) {
    for (const TrendChartKind& kind : kKinds)
        if (kind.name == name)
            return kind;
    return std::nullopt;
}

bool drawTrendChart(Canvas& canvas, const std::vector<GridRow>& rows, int draws, std::string_view kindName,
                    std::string_view notice) {
    const std::optional<TrendChartKind> found = trendChartKind(kindName);
    if (!found)
        return false;
    const TrendChartKind& kind = *found;

    canvas.clear();
    canvas.setPenColour(kChartGuideColour);
    canvas.line(0, 260, 344, 260);
    canvas.line(0, 165, 344, 165);
    canvas.line(0, 60, 344, 60);
    canvas.setPenColour(kChartLineColour);
    // The grid's row count includes its header row.
    if (draws < 1 || static_cast<long long>(rows.size()) + 1 <= draws)
        return true;

    int previousX = 0;
    int previousY = kBaseLine;
    int x = previousX;
    int y = previousY;
    std::string selection;
    canvas.setTextColour(kChartLabelColour);
    int big = 0;
    int small = 0;
    int odd = 0;
    int even = 0;
    for (int i = 1; i <= draws; ++i) {
        // i = 1 reads rows[draws - 1], the oldest charted draw, and i = draws reads rows[0], the
        // newest. The polyline therefore starts at (0, 260) and runs left to right in time.
        const GridRow& row = rows[static_cast<std::size_t>(draws - i)];
        selection = rightCut(row.result, kind.digits);
        const double value = readNumber(selection);
        // Computed in floating point, truncated towards zero to whole pixels.
        x = static_cast<int>(truncateToInteger(static_cast<double>(kind.xStep) * i));
        y = static_cast<int>(truncateToInteger(kBaseLine - value * kind.yTimes / kind.yOver - kind.yOffset));
        if (greaterThan(value, kind.bigAbove))
            ++big;
        else
            ++small;
        // Only a one-digit kind labels every point; the other kinds label just the last one, after
        // the loop.
        if (kind.digits == 1)
            canvas.text(x + 1, y, selection);
        if (truncateToInteger(value) % 2 != 0)
            ++odd;
        else
            ++even;
        canvas.line(previousX, previousY, x, y);
        previousX = x;
        previousY = y;
    }
    // selection now holds the newest draw's cut, which is also shown as 最后开奖号码 below.
    canvas.text(x + 1, y, selection);

    const GridRow& newest = rows.front();
    const GridRow& oldest = rows[static_cast<std::size_t>(draws - 1)];
    canvas.setTextColour(kChartHeaderColour);
    canvas.text(6, 10, std::string(kind.firstLine) + newest.issue + " 开奖号：" + newest.result);
    canvas.text(6, 280, std::string(kind.rangeLine) + oldest.issue + " - " + newest.issue);
    canvas.text(6, 300,
                "大：" + std::to_string(big) + "  小：" + std::to_string(small) + "  单：" +
                    std::to_string(odd) + "  双：" + std::to_string(even) + "    最后开奖号码：" + selection);
    canvas.setTextColour(kChartNoticeColour);
    canvas.text(6, 30, notice);
    return true;
}

} // namespace ql
