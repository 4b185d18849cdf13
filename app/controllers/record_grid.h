#pragma once
// Rows of the draw history as the window adds them: the record grid's model changes, then the
// event goes out that the pages follow (the start-issue list, the loading label).

#include "draw/draw_history.h"

namespace ql::app {

class DrawEvents;
class RecordGridModel;

// Inserts the draw as the newest row.
void addDrawRow(RecordGridModel& grid, DrawEvents& events, const GridRow& row);

// Deletes every history row.
void clearHistory(RecordGridModel& grid, DrawEvents& events);

} // namespace ql::app
