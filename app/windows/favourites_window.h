#pragma once
// The favourites window "收藏公式管理": the formula in use with its 期数 and 码数 to keep, the
// favourites listed all or by kind, used in the main window or deleted. Non-modal; it holds nothing
// but its controls, so closing it discards the list. Each listed row's tip gives the favourite's
// accuracy over the main window's draws against the chance rate of its settings.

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

class FormulaPage;
class LinkLabel;
class MessageSink;
class RecordGridModel;

inline constexpr int kFavouritesWindowWidth = 583;
inline constexpr int kFavouritesWindowHeight = 435;

class FavouritesWindow : public Named<QWidget> {
    Q_OBJECT
  public:
    // Copies the formula class, formula, 期数 and 码数 of the main window's formula page; `runPlan`
    // is the action of `开始计划按钮`; `history`, the main window's draws the tips replay the
    // favourites over (none: the tips say there are none).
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
    QTableWidget* list;       // `搜索列表框`

  private:
    void insertRow(const Favourite& favourite);
    // The favourite replayed over the main window's window of draws, against the chance rate.
    QString accuracyTip(const Favourite& favourite) const;
    void showFavourites(const std::vector<Favourite>& favourites);
    qint64 recordOf(int row) const;

    FormulaPage& m_mainForm;
    QString m_planType; // the plan type a favourite is kept under
    TableStore& m_store;
    MessageSink& m_messages;
    std::function<void()> m_runPlan;
    const RecordGridModel* m_history;
};

} // namespace ql::app
