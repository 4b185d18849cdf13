#pragma once
// The 公式 page: the fourteen plan-kind radio buttons on their three tabs, the plan settings, the
// found-formula list and the search controls.

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace ql {
struct PlanKind;
}

namespace ql::app {

class FoundListModel;
class LinkLabel;

class FormulaPage : public QWidget {
    Q_OBJECT
  public:
    explicit FormulaPage(QWidget* parent = nullptr);

    struct KindRadio {
        const PlanKind* kind;
        QRadioButton* radio;
    };

    // The radio button of a kind of the plan-kind table.
    QRadioButton* radioOf(const PlanKind& kind) const;

    // A double click on the found-formula list: the selected row's formula goes into the plan
    // formula box and the plan is asked for.
    void useFoundFormula();

    QTabWidget* kindTabs;              // `计划种类选择夹`
    std::vector<KindRadio> kindRadios; // in the order of the plan-kind table
    QComboBox* startList;              // `找验证开始组合框`
    QLineEdit* periods;                // `期数编辑框`
    QLineEdit* codeCount;              // `码数编辑框`
    QLineEdit* formula;                // `计划公式编辑框`
    QLineEdit* accuracy;               // `准确率编辑框`
    QComboBox* positions;              // `计划类型组合框`
    QLabel* planType;                  // `公式类标签`: the plan type in force
    QLineEdit* kindKey;                // `保存参数编辑框`: the record key of the current kind
    FoundListModel* foundRows;         // the rows of the found-formula list
    QTableView* foundList;             // `搜索公式列表框`
    QLabel* searchStatus;              // why a search ended by itself, on a line of its own
    QLineEdit* searchFormula;          // `找公式编辑框`
    QCheckBox* limitRows;              // `限公式数选择框`
    QLineEdit* rowLimit;               // `限公式编辑框`
    LinkLabel* searchLink;             // `搜索新公式超级链接框`
    LinkLabel* favouritesLink;         // `搜索新公式超级链接框1`

  signals:
    // The plan should run with the page as it stands (the action of `开始计划按钮`).
    void planRequested();
};

} // namespace ql::app
