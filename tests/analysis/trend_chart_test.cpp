/*
 * Drives drawTrendChart onto a RecordingCanvas and checks the recorded operations: a clear, three
 * guide lines, the polyline segments, point labels, three header texts and the notice. opsOf tells
 * these apart by kind and colour. Rows are built newest first with issues counting down, and only
 * the newest `draws` rows are charted. The 后一 chart steps 5 across per draw and labels every
 * point, while the wider kinds step 3 and label only the newest. Too few rows leave the guide
 * frame alone, an unknown kind records nothing, and a replay copies the operations to another
 * canvas.
 */
#include "analysis/recording_canvas.h"
#include "analysis/trend_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql {
namespace {

// `count` grid rows, newest first, issues 20240315-<count> down to 20240315-001; row i (0 is the
// newest) gets result(i).
template <typename Result> std::vector<GridRow> gridRows(int count, Result result) {
    std::vector<GridRow> rows;
    for (int i = 0; i < count; ++i) {
        char issue[32];
        // count - i gives row 0 the highest issue, so the rows run newest first.
        std::snprintf(issue, sizeof issue, "20240315-%03d", count - i);
        rows.push_back(makeGridRow(issue, result(i)));
    }
    return rows;
}

std::vector<CanvasOp> draw(const std::vector<GridRow>& rows, int draws, std::string_view kind) {
    RecordingCanvas canvas;
    // drawTrendChart reports whether it knew the kind, and every caller of this helper passes a
    // known one.
    EXPECT_TRUE(drawTrendChart(canvas, rows, draws, kind, "notice"));
    return canvas.ops();
}

// Filters on both kind and colour, since guides, segments, labels and headers share the two kinds.
std::vector<CanvasOp> opsOf(const std::vector<CanvasOp>& ops, CanvasOp::Kind kind, unsigned colour) {
    std::vector<CanvasOp> found;
    for (const CanvasOp& op : ops)
        if (op.kind == kind && op.colour == colour)
            found.push_back(op);
    return found;
}

// Each drawn chart starts with a clear, then horizontal guides at y 260, 165 and 60 from x 0 to
// 344, whatever the data.
void expectGuideFrame(const std::vector<CanvasOp>& ops) {
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, CanvasOp::Kind::Clear);
    const int ys[] = {260, 165, 60};
    for (int i = 0; i < 3; ++i) {
        const CanvasOp& line = ops[static_cast<std::size_t>(i + 1)];
        EXPECT_EQ(line.kind, CanvasOp::Kind::Line);
        EXPECT_EQ(line.colour, kChartGuideColour);
        EXPECT_EQ(line.x1, 0);
        EXPECT_EQ(line.x2, 344);
        EXPECT_EQ(line.y1, ys[i]);
        EXPECT_EQ(line.y2, ys[i]);
    }
}

TEST(DrawTrendChart, FewerDrawsThanChartedGiveTheGuideLinesOnly) {
    for (const auto& [kind, draws] : {std::pair{"后一", 60}, std::pair{"五星", 99}}) {
        // One row short of the charted count records only the four frame operations.
        const auto ops = draw(gridRows(draws - 1, [](int) { return "12345"; }), draws, kind);
        expectGuideFrame(ops);
        EXPECT_EQ(ops.size(), 4u) << kind;
    }
}

TEST(DrawTrendChart, LastDigitChartOfExactlySixtyDraws) {
    // The oldest charted draw ends in 9, far from 0; the newest is "12345".
    const auto rows = gridRows(60, [](int i) {
        // i counts from the newest, so i == 59 is the oldest of the sixty charted rows.
        return i == 0 ? std::string("12345") : i == 59 ? "00009" : "00000";
    });
    const auto ops = draw(rows, 60, "后一");
    expectGuideFrame(ops);

    const auto segments = opsOf(ops, CanvasOp::Kind::Line, kChartLineColour);
    ASSERT_EQ(segments.size(), 60u);
    // The line starts at the baseline (0, 260) and then reaches the oldest point. Digit 9 sits at
    // y 70, 0 at 250 and 5 at 150, which is 20 apart per digit.
    EXPECT_EQ((std::array{segments[0].x1, segments[0].y1, segments[0].x2, segments[0].y2}),
              (std::array{0, 260, 5, 70}));
    EXPECT_EQ((std::array{segments[1].x1, segments[1].y1, segments[1].x2, segments[1].y2}),
              (std::array{5, 70, 10, 250}));
    // Sixty steps of 5 end at x 300.
    EXPECT_EQ((std::array{segments[59].x2, segments[59].y2}), (std::array{300, 150}));

    // Every point is labelled, and the newest once more after the loop.
    const auto labels = opsOf(ops, CanvasOp::Kind::Text, kChartLabelColour);
    ASSERT_EQ(labels.size(), 61u);
    // Labels sit one pixel right of their point, at the same y.
    EXPECT_EQ((std::array{labels[0].x1, labels[0].y1}), (std::array{6, 70}));
    EXPECT_EQ(labels[0].text, "9");
    for (const CanvasOp* last : {&labels[59], &labels[60]}) {
        EXPECT_EQ((std::array{last->x1, last->y1}), (std::array{301, 150}));
        EXPECT_EQ(last->text, "5");
    }

    const auto headers = opsOf(ops, CanvasOp::Kind::Text, kChartHeaderColour);
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].text, "当前走势：个位走势  最新期号：20240315-060 开奖号：12345");
    EXPECT_EQ((std::array{headers[0].x1, headers[0].y1}), (std::array{6, 10}));
    EXPECT_EQ(headers[1].text, "统计期数：60  范围：20240315-001 - 20240315-060");
    EXPECT_EQ((std::array{headers[1].x1, headers[1].y1}), (std::array{6, 280}));
    // 9 and 5 are 大; 9 and 5 odd, the 58 zeros even.
    EXPECT_EQ(headers[2].text, "大：2  小：58  单：2  双：58    最后开奖号码：5");
    EXPECT_EQ((std::array{headers[2].x1, headers[2].y1}), (std::array{6, 300}));

    // The notice is recorded last, at (6, 30).
    const CanvasOp& notice = ops.back();
    EXPECT_EQ(notice.kind, CanvasOp::Kind::Text);
    EXPECT_EQ(notice.colour, kChartNoticeColour);
    EXPECT_EQ(notice.text, "notice");
    EXPECT_EQ((std::array{notice.x1, notice.y1}), (std::array{6, 30}));
}

TEST(DrawTrendChart, ChartsOnlyTheNewestDraws) {
    // Rows beyond the charted ones are ignored; the range starts at the oldest charted row.
    const auto rows = gridRows(100, [](int i) { return i < 60 ? "11111" : "88888"; });
    const auto headers = opsOf(draw(rows, 60, "后一"), CanvasOp::Kind::Text, kChartHeaderColour);
    ASSERT_EQ(headers.size(), 3u);
    // The range runs from the oldest charted issue, 041, to the newest, 100.
    EXPECT_EQ(headers[1].text, "统计期数：60  范围：20240315-041 - 20240315-100");
    EXPECT_EQ(headers[2].text, "大：0  小：60  单：60  双：0    最后开奖号码：1");
}

TEST(DrawTrendChart, WideSelections) {
    const struct {
        const char* kind;
        const char* newest;
        const char* older;
        int newestY;
        const char* statistics;
    } cases[] = {
        {"后二", "12350", "12349", 159, "大：1  小：98  单：98  双：1    最后开奖号码：50"},
        {"五星", "50000", "49999", 159, "大：1  小：98  单：98  双：1    最后开奖号码：50000"},
        {"五星", "49999", "50000", 159, "大：98  小：1  单：1  双：98    最后开奖号码：49999"},
        {"后三", "00015", "00500", 256, "大：98  小：1  单：1  双：98    最后开奖号码：015"},
        {"后四", "99999", "00000", 59, "大：1  小：98  单：1  双：98    最后开奖号码：9999"},
    };
    for (const auto& c : cases) {
        // The newest row differs from the 98 older ones, so the statistics read 1 against 98 and
        // the end point shows the newest value.
        const auto rows = gridRows(99, [&](int i) { return i == 0 ? c.newest : c.older; });
        const auto ops = draw(rows, 99, c.kind);
        expectGuideFrame(ops);
        const auto segments = opsOf(ops, CanvasOp::Kind::Line, kChartLineColour);
        ASSERT_EQ(segments.size(), 99u) << c.kind;
        // Each wide chart starts at (0, 260), and ninety-nine steps of 3 end at x 297.
        EXPECT_EQ((std::array{segments[0].x1, segments[0].y1}), (std::array{0, 260})) << c.kind;
        EXPECT_EQ((std::array{segments[98].x2, segments[98].y2}), (std::array{297, c.newestY})) << c.kind;
        // Only the newest point carries a label in the wide charts.
        const auto labels = opsOf(ops, CanvasOp::Kind::Text, kChartLabelColour);
        ASSERT_EQ(labels.size(), 1u) << c.kind;
        EXPECT_EQ((std::array{labels[0].x1, labels[0].y1}), (std::array{298, c.newestY})) << c.kind;
        const auto headers = opsOf(ops, CanvasOp::Kind::Text, kChartHeaderColour);
        ASSERT_EQ(headers.size(), 3u);
        // rfind at position 0 returns 0 only when the header starts with the given text.
        EXPECT_EQ(
            headers[0].text.rfind(std::string("当前走势：") + c.kind + "走势  最新期号：20240315-099", 0),
            0u);
        EXPECT_EQ(headers[1].text, "统计期数：99  范围：20240315-001 - 20240315-099");
        EXPECT_EQ(headers[2].text, c.statistics) << c.kind;
    }
}

TEST(DrawTrendChart, NonNumericResultsReadAsZero) {
    const auto rows = gridRows(60, [](int i) { return i == 0 ? "1234x" : "1-2"; });
    const auto segments = opsOf(draw(rows, 60, "后一"), CanvasOp::Kind::Line, kChartLineColour);
    ASSERT_EQ(segments.size(), 60u);
    // y 210 is 250 less 20 times the 2.
    EXPECT_EQ(segments[0].y2, 210);  // "2" of "1-2"
    EXPECT_EQ(segments[59].y2, 250); // "x" reads as 0
}

TEST(DrawTrendChart, UnknownKindDrawsNothing) {
    RecordingCanvas canvas;
    // An unknown kind returns false before anything reaches the canvas.
    EXPECT_FALSE(drawTrendChart(canvas, gridRows(99, [](int) { return "12345"; }), 99, "六星", "n"));
    EXPECT_TRUE(canvas.ops().empty());
}

TEST(RecordingCanvas, ReplayGivesTheSameOperations) {
    RecordingCanvas original;
    // The results climb by 7 a draw, so the points differ from draw to draw.
    drawTrendChart(original, gridRows(60, [](int i) { return std::to_string(10000 + i * 7); }), 60, "后一",
                   "n");
    RecordingCanvas copy;
    original.replay(copy);
    ASSERT_EQ(copy.ops().size(), original.ops().size());
    for (std::size_t i = 0; i < copy.ops().size(); ++i) {
        // Only text, colour and y1 are compared for each operation.
        EXPECT_EQ(copy.ops()[i].text, original.ops()[i].text);
        EXPECT_EQ(copy.ops()[i].colour, original.ops()[i].colour);
        EXPECT_EQ(copy.ops()[i].y1, original.ops()[i].y1);
    }
}

} // namespace
} // namespace ql
