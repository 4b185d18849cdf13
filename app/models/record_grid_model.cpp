/*
 * Keeps rows newest first, with a parallel vector of optional plan marks of the same length, and
 * serves them to the grid by column and role. Adding a row or clearing drops the cached snapshot,
 * so the next snapshot() copies the rows again. Marks are set one grid row at a time and cleared
 * all at once; each change signals only the Plan..Check cells.
 */
#include "app/models/record_grid_model.h"

#include "ui/colour.h"
#include "ui/qt_text.h"

#include <QBrush>

namespace ql::app {

int RecordGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString RecordGridModel::text(int row, int column) const {
    if (row < 0 || row >= rowCount())
        return {};
    const GridRow& r = m_rows[static_cast<std::size_t>(row)];
    // m_marks is as long as m_rows because addNewest and clear always change both together.
    const std::optional<Mark>& mark = m_marks[static_cast<std::size_t>(row)];
    switch (column) {
    case Issue:
        return ui::qt(r.issue);
    case Result:
        return ui::qt(r.result);
    case OddEven:
        return ui::qt(r.oddEven);
    case Triple:
        return ui::qt(r.tripleKind);
    case Sum:
        return ui::qt(r.sum);
    case Span:
        return ui::qt(r.span);
    case Plan:
        return mark ? mark->plan : QString();
    case Check:
        return mark ? mark->check : QString();
    case Time:
        return ui::qt(r.time);
    default:
        return {};
    }
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), column);
    case Qt::TextAlignmentRole:
        // Sum and Span are always centred, and Plan only where the row has a mark; other cells
        // keep the view's own alignment.
        if (column == Sum || column == Span || (column == Plan && m_marks[row]))
            return int(Qt::AlignCenter);
        return {};
    case Qt::BackgroundRole:
        // A white triple background gets no brush, so the view's own background shows.
        if (column == Triple && m_rows[row].tripleBackground != kColourWhite)
            return QBrush(ui::qColour(m_rows[row].tripleBackground));
        return {};
    case Qt::ForegroundRole:
        if ((column == Plan || column == Check) && m_marks[row])
            return QBrush(ui::qColour(m_marks[row]->colour));
        return {};
    default:
        return {};
    }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kHeaders[ColumnCount] = {"",    "开奖期号", "开奖号", "单双", "后三",
                                                      " 和", "跨",       "计划",   "验证", "开奖时间"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

std::shared_ptr<const std::vector<GridRow>> RecordGridModel::snapshot() const {
    // The copy is made on the first call after a change and then shared; addNewest and clear reset
    // it. Marks are not part of the copy, so setMark and clearMarks leave it as it is.
    if (!m_snapshot)
        m_snapshot = std::make_shared<const std::vector<GridRow>>(m_rows);
    return m_snapshot;
}

void RecordGridModel::addNewest(const GridRow& row) {
    m_snapshot.reset();
    beginInsertRows({}, 0, 0);
    m_rows.insert(m_rows.begin(), row);
    m_marks.insert(m_marks.begin(), std::nullopt);
    endInsertRows();
}

void RecordGridModel::clear() {
    m_snapshot.reset();
    beginResetModel();
    m_rows.clear();
    m_marks.clear();
    endResetModel();
}

void RecordGridModel::setMark(int gridRow, const QString& plan, const QString& check, unsigned colour) {
    // Grid row 1 is model row 0, because users count the header as row 0; a gridRow of 0 or below
    // is ignored.
    const int row = gridRow - 1;
    if (row < 0 || row >= rowCount())
        return;
    m_marks[static_cast<std::size_t>(row)] = Mark{plan, check, colour};
    emit dataChanged(index(row, Plan), index(row, Check));
}

void RecordGridModel::clearMarks() {
    for (auto& mark : m_marks)
        mark.reset();
    // With no rows there is no valid index range to report.
    if (!m_rows.empty())
        emit dataChanged(index(0, Plan), index(rowCount() - 1, Check));
}

} // namespace ql::app
