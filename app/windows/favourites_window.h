#pragma once
// The favourites window "收藏公式管理": the formula in use with its 期数 and 码数 to keep, the
// favourites listed all or by kind, used in the main window or deleted. Non-modal; closing it
// discards the list. Each listed row's tip gives the favourite's accuracy over the main window's
// draws against the chance rate of its settings. Using a favourite hands it to the 公式 page, which
// takes it into its own controls.

#include "app/pages/formula_page.h"
#include "app/widgets/named_control.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ql {
class TableStore;
struct Favourite;
} // namespace ql

namespace ql::app {

class FavouritesList;
class LinkLabel;
class MessageSink;
class RecordGridModel;

inline constexpr int kFavouritesWindowWidth = 583;
inline constexpr int kFavouritesWindowHeight = 435;

class FavouritesWindow : public Named<QWidget> {
    Q_OBJECT
  public:
    // Copies the formula class, formula, 期数 and 码数 of the main window's formula page, which
    // takes the favourites chosen; `runPlan` is the action of `开始计划按钮`; `history`, the main
    // window's draws the tips replay the favourites over (none: the tips say there are none).
    FavouritesWindow(FormulaPage& mainForm, TableStore& store, MessageSink& messages,
                     std::function<void()> runPlan, const RecordGridModel* history = nullptr,
                     QWidget* parent = nullptr);

    void addFavourite();
    void listAll();
    void listKind(int index);
    void useSelected();
    void deleteListed();
    void deleteSelected();

    QLabel* planTypeLabel;    // `公式类标签`: the main window's plan type when the window opened
    QLineEdit* formula;       // `计划公式编辑框`
    QLineEdit* periods;       // `期数编辑框`
    QLineEdit* codeCount;     // `码数编辑框`
    QPushButton* keep;        // `收藏按钮`
    QComboBox* kindFilter;    // `找公式类组合框`
    QPushButton* showAll;     // `查看所有收藏`
    LinkLabel* deleteAllLink; // `超级链接框2`
    LinkLabel* deleteLink;    // `超级链接框1`
    FavouritesList* listed;   // the favourites the list shows
    QTableWidget* list;       // `搜索列表框`

  signals:
    // A listed favourite was chosen for use.
    void formulaChosen(const ql::app::FormulaChoice& choice);

  private:
    void showRow(int row);
    // The favourite replayed over the main window's window of draws, against the chance rate.
    QString accuracyTip(const Favourite& favourite) const;
    void showList();

    FormulaPage& m_mainForm;
    QString m_planType; // the plan type a favourite is kept under
    TableStore& m_store;
    MessageSink& m_messages;
    std::function<void()> m_runPlan;
    const RecordGridModel* m_history;
};

} // namespace ql::app
