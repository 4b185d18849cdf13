/*
 * Keeps the record grid and the start-issue combo box in step as draws are loaded, cleared, read
 * back for charts and marked with plan results. Rows are always inserted at the top, so grid row 0
 * holds the newest draw. historyRows reads them back in that order, and setPlanMark turns the
 * users' 1-based count into that index.
 */
#include "app/record_grid.h"

#include "app/main_window.h"
#include "plans/plan_settings.h"
#include "ui/colour.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace ql::app {

namespace {

// Column 0 is never written by these functions; the Plan and Check columns are filled only by
// setPlanMark.
enum Column {
    Issue = 1,
    Result = 2,
    OddEven = 3,
    Triple = 4,
    Sum = 5,
    Span = 6,
    Plan = 7,
    Check = 8,
    Time = 9
};

// The grid takes ownership of the item once it is passed to setItem.
QTableWidgetItem* cell(const std::string& text, bool centred = false) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    if (centred)
        item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// A cell with no item reads as empty text, so historyRows never dereferences a null item.
QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

void addDrawRow(MainWindow& window, const GridRow& row) {
    auto* grid = window.control<QTableWidget>("表格");
    grid->insertRow(0);
    window.control<QComboBox>("找验证开始组合框")->insertItem(4, QString::fromStdString(row.issue));
    grid->setItem(0, Issue, cell(row.issue));
    grid->setItem(0, Result, cell(row.result));
    auto* loading = window.control<QLabel>("显示标签");
    loading->setText(QStringLiteral("青鸾数策正在读入开奖记录中  [ ") + QString::fromStdString(row.issue) +
                     QStringLiteral(" ]"));
    // repaint draws the label at once instead of waiting for the event loop, so each issue shows
    // as it is read.
    loading->repaint();
    grid->setItem(0, OddEven, cell(row.oddEven));
    QTableWidgetItem* triple = cell(row.tripleKind);
    // A white triple colour leaves the cell's background untouched.
    if (row.tripleBackground != kColourWhite)
        triple->setBackground(ui::qColour(row.tripleBackground));
    grid->setItem(0, Triple, triple);
    grid->setItem(0, Sum, cell(row.sum, true));
    grid->setItem(0, Time, cell(row.time));
    grid->setItem(0, Span, cell(row.span, true));
}

void clearHistory(MainWindow& window) {
    window.control<QTableWidget>("表格")->setRowCount(0);
    auto* starts = window.control<QComboBox>("找验证开始组合框");
    starts->clear();
    for (const std::string_view choice : kStartChoices)
        starts->addItem(QString::fromUtf8(choice.data(), static_cast<qsizetype>(choice.size())));
}

std::vector<GridRow> historyRows(const MainWindow& window) {
    const auto* grid = window.control<QTableWidget>("表格");
    std::vector<GridRow> rows;
    rows.reserve(static_cast<std::size_t>(grid->rowCount()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        GridRow row;
        row.issue = cellText(grid, r, Issue).toStdString();
        row.result = cellText(grid, r, Result).toStdString();
        row.oddEven = cellText(grid, r, OddEven).toStdString();
        row.tripleKind = cellText(grid, r, Triple).toStdString();
        row.sum = cellText(grid, r, Sum).toStdString();
        row.span = cellText(grid, r, Span).toStdString();
        row.time = cellText(grid, r, Time).toStdString();
        rows.push_back(std::move(row));
    }
    return rows;
}

void setPlanMark(MainWindow& window, int gridRow, const QString& plan, const QString& check,
                 unsigned colour) {
    auto* grid = window.control<QTableWidget>("表格");
    // Example: gridRow 1 is data row 0, the newest draw; 0 or anything past the last row is
    // ignored.
    const int row = gridRow - 1;
    if (row < 0 || row >= grid->rowCount())
        return;
    for (const auto& [column, text] : {std::pair{int(Plan), plan}, std::pair{int(Check), check}}) {
        auto* item = new QTableWidgetItem(text);
        item->setForeground(ui::qColour(colour));
        grid->setItem(row, column, item);
    }
}

} // namespace ql::app
