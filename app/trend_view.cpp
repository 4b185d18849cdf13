/*
 * Renders a trend chart from the grid's current history rows onto an off-screen canvas and shows
 * the image as the pixmap of label 画板1.
 */
#include "app/trend_view.h"

#include "analysis/trend_chart.h"
#include "app/main_window.h"
#include "app/record_grid.h"
#include "net/cipher_settings.h"
#include "ui/image_canvas.h"

#include <QLabel>
#include <QPixmap>

namespace ql::app {

void redrawTrendChart(MainWindow& window, std::string_view kind, int draws) {
    ui::ImageCanvas canvas;
    drawTrendChart(canvas, historyRows(window), draws, kind, chartNoticeText());
    window.control<QLabel>("画板1")->setPixmap(QPixmap::fromImage(canvas.image()));
}

} // namespace ql::app
