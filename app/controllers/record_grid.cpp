#include "app/controllers/record_grid.h"

#include "app/models/draw_events.h"
#include "app/models/record_grid_model.h"
#include "app/windows/main_window.h"

namespace ql::app {

void addDrawRow(MainWindow& window, const GridRow& row) {
    window.history->addNewest(row);
    emit window.drawEvents->drawAdded(row);
}

void clearHistory(MainWindow& window) {
    window.history->clear();
    emit window.drawEvents->historyCleared();
}

} // namespace ql::app
