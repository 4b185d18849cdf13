/*
 * Stores rows bottom first in a deque, so shown row r is element size-1-r, and rows a search finds
 * are pushed at the back to appear on top. A row is either a compact FoundRow or, for a saved row
 * whose numbers would not write back the same, its texts kept verbatim. Settings are stored once
 * in m_contexts, and a row carries a 1-based number for them, with 0 meaning the current settings.
 * Sorting ranks the shown rows by key, stable-sorts their positions and rebuilds the deque.
 */
#include "app/models/found_list_model.h"

#include "ui/qt_text.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace ql::app {

namespace {

const std::array<const char*, kFoundColumns> kHeaders{"公式[双击使用]", "准确率",   "下期计划", "已开",
                                                      "最大连对",       "当前连对", "最大连错", "当前连错"};

// 公式 and 下期计划 are texts, the other columns numbers.
constexpr std::array<bool, kFoundColumns> kLeftAligned{true, false, true, false, false, false, false, false};

// The two header marks: 8 × 7 arrows, up for image 0 and down for image 1.
QIcon arrowMark(int image) {
    QPixmap pixmap(8, 7);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::darkGray);
    const QPolygon up({QPoint(4, 0), QPoint(8, 7), QPoint(0, 7)});
    const QPolygon down({QPoint(0, 0), QPoint(8, 0), QPoint(4, 7)});
    painter.drawPolygon(image == 0 ? up : down);
    return QIcon(pixmap);
}

} // namespace

std::string FoundListModel::Row::columnText(int column) const {
    if (verbatim)
        return (*verbatim)[static_cast<std::size_t>(column)];
    return found.columnText(column);
}

int FoundListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FoundListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFoundColumns;
}

const FoundListModel::Row& FoundListModel::rowAt(int row) const {
    // Shown row r is element size-1-r: with 3 elements, row 0 is element 2 and row 2 is element 0.
    // Callers keep row within 0..rowCount()-1.
    return m_rows[m_rows.size() - 1 - static_cast<std::size_t>(row)];
}

QString FoundListModel::text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kFoundColumns)
        return {};
    return ui::qt(rowAt(row).columnText(column));
}

QVariant FoundListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::ToolTipRole:
        // A long formula is cut in its narrow column; the tip shows it whole. The accuracy's tip
        // sets it beside what chance alone gives and what the formula did before its window.
        if (index.column() == 0)
            return text(index.row(), 0);
        return index.column() == 1 ? accuracyTip(index.row()) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter |
                   (kLeftAligned[static_cast<std::size_t>(index.column())] ? Qt::AlignLeft : Qt::AlignRight));
    default:
        return {};
    }
}

QVariant FoundListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kFoundColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kHeaders[static_cast<std::size_t>(section)]);
    // An arrow appears only after the sort has assigned marks, and only on a column that has one.
    if (role == Qt::DecorationRole && m_sort.marksAssigned() &&
        m_sort.mark(section) != FormulaListSort::kNoMark)
        return arrowMark(m_sort.mark(section));
    return {};
}

void FoundListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    endResetModel();
}

FoundListModel::ContextId FoundListModel::contextId(const AccuracyContext& context) {
    const auto known = std::find(m_contexts.begin(), m_contexts.end(), context);
    if (known != m_contexts.end())
        return static_cast<ContextId>(known - m_contexts.begin() + 1);
    // Once 65535 settings are stored, no new number fits a uint16 ContextId, so 0 (unknown) is
    // returned and nothing is stored.
    if (m_contexts.size() >= std::numeric_limits<ContextId>::max())
        return 0;
    m_contexts.push_back(context);
    return static_cast<ContextId>(m_contexts.size());
}

void FoundListModel::setCurrentContext(const AccuracyContext& context) {
    m_currentContext = context;
}

AccuracyContext FoundListModel::contextOf(const Row& row) const {
    // Number 0, or a number past the list, falls back to the current settings; number n is
    // m_contexts[n-1].
    if (row.context == 0 || row.context > m_contexts.size())
        return m_currentContext;
    return m_contexts[row.context - 1];
}

QString FoundListModel::accuracyTip(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const Row& shown = rowAt(row);
    if (shown.verbatim)
        return {};
    return foundRowTip(shown.found, contextOf(shown));
}

ListSummary FoundListModel::summary() const {
    ListSummary summary;
    for (const Row& row : m_rows)
        if (!row.verbatim)
            summary.add(row.found, contextOf(row));
    return summary;
}

void FoundListModel::insertFound(std::vector<FoundRow> found, std::span<const ContextId> contexts) {
    if (found.empty())
        return;
    // All new rows are announced as rows 0..n-1 because, pushed at the back, they become the top
    // rows with the last pushed at row 0. For example, found rows a, b, c show as c, b, a above
    // the old rows.
    beginInsertRows({}, 0, static_cast<int>(found.size()) - 1);
    for (std::size_t row = 0; row < found.size(); ++row)
        m_rows.push_back(
            {std::move(found[row]), nullptr, row < contexts.size() ? contexts[row] : ContextId{0}});
    endInsertRows();
}

void FoundListModel::setTexts(const std::vector<FoundRowTexts>& rows) {
    beginResetModel();
    m_rows.clear();
    // Walks the saved rows from the end, so the top row is pushed last and lands at the back,
    // where the top lives. Texts that parse stay compact; the others keep a copy beside an empty
    // FoundRow, and both kinds get context 0.
    for (auto texts = rows.rbegin(); texts != rows.rend(); ++texts) {
        if (std::optional<FoundRow> compact = FoundRow::fromTexts(*texts))
            m_rows.push_back({std::move(*compact), nullptr});
        else
            m_rows.push_back({FoundRow{}, std::make_unique<const FoundRowTexts>(*texts)});
    }
    endResetModel();
}

std::vector<FoundRowTexts> FoundListModel::leadingTexts(std::size_t bytes) const {
    std::vector<FoundRowTexts> rows;
    std::size_t size = 0;
    // The limit is checked before each row, so the last row taken may pass it, and each cell
    // counts its length plus one. With bytes 10 and rows of 8: size is 8 after row 0 and 16 after
    // row 1, so two rows return.
    for (int row = 0; row < rowCount() && size < bytes; ++row) {
        FoundRowTexts texts;
        for (int column = 0; column < kFoundColumns; ++column) {
            texts[static_cast<std::size_t>(column)] = rowAt(row).columnText(column);
            size += texts[static_cast<std::size_t>(column)].size() + 1;
        }
        rows.push_back(std::move(texts));
    }
    return rows;
}

void FoundListModel::sortBy(int column) {
    // The click always reaches m_sort, even out of range or on an empty list, and the header is
    // always refreshed so its marks follow.
    m_sort.click(column);
    if (column >= 0 && column < kFoundColumns && !m_rows.empty()) {
        // Keys in the order the list shows the rows, top first.
        const std::size_t count = m_rows.size();
        std::vector<long long> keys(count);
        for (std::size_t row = 0; row < count; ++row)
            keys[row] = formulaListSortKey(rowAt(static_cast<int>(row)).columnText(column));
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        // stable_sort keeps rows with equal keys in their shown order.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return m_sort.before(keys[a], keys[b]); });
        beginResetModel();
        std::deque<Row> sorted;
        // The new top row is order[0]; it goes last.
        for (auto shown = order.rbegin(); shown != order.rend(); ++shown)
            sorted.push_back(std::move(m_rows[count - 1 - *shown]));
        m_rows = std::move(sorted);
        endResetModel();
    }
    emit headerDataChanged(Qt::Horizontal, 0, kFoundColumns - 1);
}

} // namespace ql::app
