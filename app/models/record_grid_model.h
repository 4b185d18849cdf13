#pragma once
// The draw history of the window: the one model the record grid `表格` shows and the plan run,
// the search and the analysis read. Row 0 here is the newest draw (grid row 1 as users count,
// the header being row 0); columns as the grid shows them, 7 and 8 holding the plan marks.

#include "draw/draw_history.h"

#include <QAbstractTableModel>

#include <memory>
#include <optional>
#include <vector>

namespace ql::app {

// The fewest grid rows, header included, that a plan run or a search works with: fewer mean the
// history has not been loaded.
inline constexpr int kLeastGridRows = 10;

class RecordGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Blank, Issue, Result, OddEven, Triple, Sum, Span, Plan, Check, Time, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The history newest first, as the plan run and the search replay it.
    const std::vector<GridRow>& rows() const { return m_rows; }
    // A copy that stays as it is while the window goes on (for work on other threads); the same
    // copy until the history changes, so a new pointer means new draws.
    std::shared_ptr<const std::vector<GridRow>> snapshot() const;

    void addNewest(const GridRow& row);
    void clear();

    // The marks of one grid row (1-based, as users count); rows outside the history are ignored.
    void setMark(int gridRow, const QString& plan, const QString& check, unsigned colour);
    void clearMarks();

    // The text of a cell, empty where it holds none.
    QString text(int row, int column) const;

  private:
    struct Mark {
        QString plan;
        QString check;
        unsigned colour = 0;
    };

    std::vector<GridRow> m_rows;
    std::vector<std::optional<Mark>> m_marks;
    mutable std::shared_ptr<const std::vector<GridRow>> m_snapshot; // made on demand
};

} // namespace ql::app
