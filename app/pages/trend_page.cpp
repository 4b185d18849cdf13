#include "app/pages/trend_page.h"

#include "analysis/trend_chart.h"
#include "app/widgets/form_builder.h"
#include "net/cipher_settings.h"
#include "ui/image_canvas.h"

#include <QPixmap>

namespace ql::app {

TrendPage::TrendPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("走势页"));
    const FormBuilder form(this);
    canvas = form.in(form.frame("外形框4", {4, 4, 350, 332})).label("画板1", QString(), {2, 2, 346, 328});
    canvas->setStyleSheet(QStringLiteral("background: black;"));
    const char* buttons[] = {"个位60期走势图", "后二99期走势图", "后三99期走势图", "后四99期走势图",
                             "五星99期走势图"};
    for (int i = 0; i < 5; ++i)
        chartButtons[static_cast<std::size_t>(i)] = form.button(
            buttons[i], QString::fromUtf8(buttons[i]), {4 + (i % 3) * 130, 344 + (i / 3) * 34, 126, 28});
}

void TrendPage::showChart(const std::vector<GridRow>& rows, std::string_view kind, int draws) {
    ui::ImageCanvas image;
    drawTrendChart(image, rows, draws, kind, chartNoticeText());
    canvas->setPixmap(QPixmap::fromImage(image.image()));
}

} // namespace ql::app
