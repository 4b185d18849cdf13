#pragma once
// The 公式 page: the fourteen plan-kind radio buttons on their three tabs, the plan settings, the
// found-formula list and the search controls.

#include "draw/draw_history.h"

#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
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

// The colour of `随机基准标签` when the threshold is at or below the chance rate.
inline constexpr QRgb kNearlyAllColour = 0xc00000;

// The start item a run or a search uses when the list has none selected: "最近20期" (grid row 20).
inline constexpr int kStartItemWhenNoneSelected = 23;

// The text of `期数编辑框` as the period length: a whole number from 1 up, nullopt for any other text.
std::optional<int> wholePeriodCount(const QString& text);

// The page's plan settings as the plan run and the search read them, at one moment.
struct PlanInputs {
    std::string planType;                       // the plan type in force
    int startItem = kStartItemWhenNoneSelected; // `找验证开始组合框`
    std::optional<int> periods;                 // `期数编辑框`, when it holds a whole number from 1 up
    int codeCount = 0;                          // `码数编辑框`, truncated
    std::string pairText;                       // `计划类型组合框`: picks the 龙虎 pair
    std::string formula;                        // `计划公式编辑框`
};

// A formula chosen elsewhere (a favourite), for the page to take into its controls.
struct FormulaChoice {
    QString formula;
    QString periods;   // the 期数 text
    QString codeCount; // the 码数 text
    QString planType;  // the plan type it is kept under
};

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

    // The plan type in force: the plan run, the search, the reduction and the favourites read it
    // here; `公式类标签` shows it.
    const QString& planType() const { return m_planType; }
    void setPlanType(const QString& planType);
    PlanInputs planInputs() const;

    // `随机基准标签` follows the plan type, 期数, 码数 and the threshold: the chance rate, and a
    // warning when the threshold does not rise above it. Rows of a saved list are measured
    // against the same settings.
    void updateChance();

    // A double click on the found-formula list: the selected row's formula goes into the plan
    // formula box and the plan is asked for.
    void useFoundFormula();
    // The formula, 期数 and 码数 of `choice` go into their boxes and its plan type comes in force,
    // selected in `计划类型组合框` when the kind has it.
    void useFormula(const FormulaChoice& choice);

    // The start-issue list follows the history: its four fixed choices, then an issue a row.
    void resetStartList();
    void addStartItem(const GridRow& row);
    // A fetch has ended with `gridRows` grid rows (header included): item 20 is selected and the
    // oldest row's issue leaves the list.
    void trimStartList(int gridRows);

    QTabWidget* kindTabs;              // `计划种类选择夹`
    std::vector<KindRadio> kindRadios; // in the order of the plan-kind table
    QComboBox* startList;              // `找验证开始组合框`
    QLineEdit* periods;                // `期数编辑框`
    QLineEdit* codeCount;              // `码数编辑框`
    QLineEdit* formula;                // `计划公式编辑框`
    QLineEdit* accuracy;               // `准确率编辑框`
    QLabel* chanceLabel;               // `随机基准标签`: what chance alone gives at these settings
    QComboBox* planTypes;              // `计划类型组合框`: the kind's plan types
    QLabel* planTypeLabel;             // `公式类标签`: shows the plan type in force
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
    void planTypeChanged(const QString& planType);

  private:
    QString m_planType;
};

} // namespace ql::app
