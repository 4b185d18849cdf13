/*
 * Changes the grid model first and then emits the matching event, so listeners see the grid
 * already updated.
 */
#include "app/controllers/record_grid.h"

#include "app/models/draw_events.h"
#include "app/models/record_grid_model.h"

namespace ql::app {

void addDrawRow(RecordGridModel& grid, DrawEvents& events, const GridRow& row) {
    grid.addNewest(row);
    emit events.drawAdded(row);
}

void clearHistory(RecordGridModel& grid, DrawEvents& events) {
    grid.clear();
    emit events.historyCleared();
}

} // namespace ql::app
