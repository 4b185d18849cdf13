/*
 * Builds the 走势 page: a black label inside a frame serves as the canvas, and five buttons below it
 * each redraw that canvas with one chart kind over the history model's current rows. showChart
 * draws into a fresh ImageCanvas and replaces the label's pixmap, so each chart fully replaces the
 * one before.
 */
#include "app/pages/trend_page.h"

#include "analysis/trend_chart.h"
#include "app/models/record_grid_model.h"
#include "app/widgets/form_builder.h"
#include "net/cipher_settings.h"
#include "ui/image_canvas.h"

#include <QPixmap>

namespace ql::app {

TrendPage::TrendPage(const RecordGridModel& history, QWidget* parent) : QWidget(parent), m_history(history) {
    setObjectName(QStringLiteral("走势页"));
    const FormBuilder form(this);
    canvas = form.in(form.frame("外形框4", {4, 4, 350, 332})).label("画板1", QString(), {2, 2, 346, 328});
    canvas->setStyleSheet(QStringLiteral("background: black;"));
    const struct {
        const char* button;
        std::string_view kind;
    } charts[] = {{"个位60期走势图", "后一"},
                  {"后二99期走势图", "后二"},
                  {"后三99期走势图", "后三"},
                  {"后四99期走势图", "后四"},
                  {"五星99期走势图", "五星"}};
    for (std::size_t i = 0; i < chartButtons.size(); ++i) {
        const int column = static_cast<int>(i % 3);
        const int line = static_cast<int>(i / 3);
        QPushButton* button = form.button(charts[i].button, QString::fromUtf8(charts[i].button),
                                          {4 + column * 130, 344 + line * 34, 126, 28});
        // kind views a string literal, so the copy the lambda captures stays valid; the number of
        // draws is looked up through trendChartKind at click time.
        const std::string_view kind = charts[i].kind;
        connect(button, &QPushButton::clicked, this,
                [this, &history, kind] { showChart(history.rows(), kind, trendChartKind(kind)->draws); });
        chartButtons[i] = button;
    }
}

void TrendPage::showLatestChart() {
    showChart(m_history.rows(), "后一", 60);
}

void TrendPage::showChart(const std::vector<GridRow>& rows, std::string_view kind, int draws) {
    ui::ImageCanvas image;
    drawTrendChart(image, rows, draws, kind, chartNoticeText());
    canvas->setPixmap(QPixmap::fromImage(image.image()));
}

} // namespace ql::app
