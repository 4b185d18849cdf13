#pragma once
// Rows of the draw history as the window adds them: the record grid's model, the start-issue list
// that follows it and the loading label that shows each issue as it goes in.

#include "draw/draw_history.h"

namespace ql::app {

class MainWindow;

// Inserts the draw as the newest row, and its issue as item 4 of the start-issue list.
void addDrawRow(MainWindow& window, const GridRow& row);

// Deletes every history row and refills the start-issue list with its four fixed choices.
void clearHistory(MainWindow& window);

} // namespace ql::app
