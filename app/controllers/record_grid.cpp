#include "app/controllers/record_grid.h"

#include "app/models/record_grid_model.h"
#include "app/pages/draw_page.h"
#include "app/pages/formula_page.h"
#include "app/windows/main_window.h"
#include "plans/plan_settings.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>

namespace ql::app {

void addDrawRow(MainWindow& window, const GridRow& row) {
    window.history->addNewest(row);
    window.formulaPage->startList->insertItem(4, ui::qt(row.issue));
    QLabel* loading = window.drawPage->loading;
    loading->setText(QStringLiteral("青鸾数策正在读入开奖记录中  [ ") + ui::qt(row.issue) +
                     QStringLiteral(" ]"));
    loading->repaint();
}

void clearHistory(MainWindow& window) {
    window.history->clear();
    QComboBox* starts = window.formulaPage->startList;
    starts->clear();
    for (const std::string_view choice : kStartChoices)
        starts->addItem(ui::qt(choice));
}

} // namespace ql::app
