#pragma once
// The found-formula list `搜索公式列表框` as a model over compact rows: the formula once and the
// figures as numbers, written out only when a cell is drawn. Rows found by a search go in on top
// without moving the rows already there; header clicks sort through the list's own keys and
// arrow marks. A row keeps a small number for the settings it was found with (their chance rate and
// its replays' lengths), which its 准确率 tip shows; the settings themselves are kept once.

#include "app/models/accuracy_context.h"
#include "plans/formula_list_sort.h"
#include "plans/found_row.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace ql::app {

class FoundListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text of a cell as the list shows it, empty outside the list.
    QString text(int row, int column) const;

    void clear();
    // The number rows found with these settings carry (0 for unknown settings: more distinct
    // settings than a row can number).
    using ContextId = std::uint16_t;
    ContextId contextId(const AccuracyContext& context);
    // Rows as a search finds them, oldest first: each goes in at the top, so the last ends first.
    // `contexts[i]` numbers the settings found[i] was found with; rows beyond it have unknown ones.
    void insertFound(std::vector<FoundRow> found, std::span<const ContextId> contexts = {});
    // What rows of unknown settings (a saved list) are shown against: the page's settings now.
    void setCurrentContext(const AccuracyContext& context);
    // The 准确率 tip of a row, empty outside the list.
    QString accuracyTip(int row) const;
    // The figures of every row, for the summary after a search.
    ListSummary summary() const;
    // A saved list, top row first; it replaces the rows.
    void setTexts(const std::vector<FoundRowTexts>& rows);
    // The rows from the top whose texts, joined, reach `bytes` (all of them when they do not):
    // what a record that keeps the start of the list needs.
    std::vector<FoundRowTexts> leadingTexts(std::size_t bytes) const;

    // A click on the header of `column`: sorts the rows by that column.
    void sortBy(int column);
    const FormulaListSort& sortState() const { return m_sort; }

  private:
    struct Row {
        FoundRow found;
        // The texts of a saved row that its numbers would not write back the same; shown as they are.
        std::unique_ptr<const FoundRowTexts> verbatim;
        ContextId context = 0;

        std::string columnText(int column) const;
    };

    const Row& rowAt(int row) const;
    AccuracyContext contextOf(const Row& row) const;

    // Bottom row first: the top row is the last element, so a new row is one push at the back.
    std::deque<Row> m_rows;
    FormulaListSort m_sort; // kept for the whole run, shared by every column
    // Every distinct settings rows were found with, numbered from 1; kept for the whole run, so a
    // number handed to a search stays valid whatever the list does meanwhile.
    std::vector<AccuracyContext> m_contexts;
    AccuracyContext m_currentContext;
};

} // namespace ql::app
