#pragma once
// The record grid `表格` and the start-issue list that follows it. The grid's header row is the
// table header; data row 0 here is the newest draw (row 1 of the grid as users count it).

#include "draw/draw_history.h"

#include <QString>

#include <vector>

namespace ql::app {

class MainWindow;

// Inserts the draw as the newest row, with its derived columns and colours, and its issue as
// item 4 of the start-issue list; the loading label shows the issue.
void addDrawRow(MainWindow& window, const GridRow& row);

// Deletes every history row and refills the start-issue list with its four fixed choices.
void clearHistory(MainWindow& window);

// The history rows as the grid holds them, newest first (columns 1, 2, 3..6 and 9).
std::vector<GridRow> historyRows(const MainWindow& window);

// Writes the plan marks of one grid row (1-based, as users count) in columns 7 and 8.
void setPlanMark(MainWindow& window, int gridRow, const QString& plan, const QString& check, unsigned colour);

} // namespace ql::app
