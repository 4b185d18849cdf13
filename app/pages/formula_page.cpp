/*
 * Builds the 公式 page's controls at fixed positions with FormBuilder and keeps the chance label and
 * the found list's accuracy context in step with the plan settings. The constructor connects every
 * settings edit, the start list and planTypeChanged to updateChance, so each change recomputes the
 * chance rate, its warning colour and the context foundRows measures rows against. planInputs
 * reads the controls into one snapshot, and setPlanType holds the plan type the rest of the page
 * reads back. resetStartList rebuilds the start list, addStartItem grows it and trimStartList
 * trims it.
 */
#include "app/pages/formula_page.h"

#include "app/models/accuracy_context.h"
#include "app/models/found_list_model.h"
#include "app/widgets/form_builder.h"
#include "base/number_text.h"
#include "formula/formula_length.h"
#include "plans/plan_kind.h"
#include "plans/plan_settings.h"
#include "ui/qt_text.h"

#include <QHeaderView>
#include <QRegularExpressionValidator>

namespace ql::app {

FormulaPage::FormulaPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("公式页"));
    const FormBuilder form(this);
    kindTabs = form.tabs("计划种类选择夹", {4, 4, 396, 64});
    // One tab per page of the plan-kind table, its radio buttons in the table's order.
    for (const PlanPage page : {PlanPage::FixedDigits, PlanPage::KillDigits, PlanPage::Other}) {
        auto* kindPage = new QWidget;
        kindPage->setObjectName(ui::qt(planPageCaption(page)));
        kindTabs->addTab(kindPage, ui::qt(planPageCaption(page)));
        const FormBuilder onPage(kindPage);
        // x starts again at 4 for each tab, so the kinds of one page run left to right in a single
        // row, in table order.
        int x = 4;
        for (const PlanKind& kind : planKinds()) {
            if (kind.page != page)
                continue;
            const QString caption = ui::qt(kind.caption);
            // Width grows with the caption: a four-character caption gives 4 × 14 + 24 = 80
            // pixels, and the next radio starts 82 pixels further right after a two-pixel gap.
            const int width = static_cast<int>(caption.size()) * 14 + 24;
            // A std::string copy hands radio() a null-terminated name.
            const std::string name(kind.radioName);
            // The entry keeps the address of the table entry itself, and radioOf matches by that
            // address, so a radio is found only for a kind taken from planKinds(), not for a copy
            // of one.
            kindRadios.push_back({&kind, onPage.radio(name.c_str(), caption, {x, 6, width, 22})});
            x += width + 2;
        }
    }

    const FormBuilder s(form.group("分组框4", QStringLiteral("计划设定"), {4, 72, 396, 128}));
    s.label("开始期号标签", QStringLiteral("开始期号："), {8, 22, 64, 20});
    startList = s.combo("找验证开始组合框",
                        {QStringLiteral("最近20期"), QStringLiteral("最近40期"), QStringLiteral("最近60期"),
                         QStringLiteral("最近100期")},
                        {72, 20, 120, 22});
    s.label("期数标签", QStringLiteral("期数："), {200, 22, 40, 20});
    // 期数 is a whole number from 1 up wherever it is used.
    periods = s.edit("期数编辑框", QStringLiteral("4"), {240, 20, 40, 22});
    // setText does not pass through the validator, so useFormula can still put other text here;
    // wholePeriodCount applies the same pattern, anchored, to whatever the box holds.
    periods->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]{0,5}")), periods));
    s.label("码数标签", QStringLiteral("码数："), {290, 22, 40, 20});
    codeCount = s.edit("码数编辑框", QStringLiteral("5"), {330, 20, 40, 22});
    s.label("使用公式标签", QStringLiteral("使用公式："), {8, 48, 64, 20});
    formula = s.edit("计划公式编辑框", QStringLiteral("ABCDE"), {72, 46, 200, 22});
    // The engine's formula limit counts UTF-8 bytes; a UTF-16 unit never takes more than three.
    formula->setMaxLength(static_cast<int>(kFormulaLengthLimit / 3));
    s.label("准确率标签", QStringLiteral("准确率："), {280, 48, 50, 20});
    accuracy = s.edit("准确率编辑框", QStringLiteral("90"), {330, 46, 40, 22});
    s.label("百分号标签", QStringLiteral("%"), {372, 48, 14, 20});
    s.label("计划位置标签", QStringLiteral("计划位置："), {8, 74, 64, 20});
    planTypes = s.combo(
        "计划类型组合框",
        {QStringLiteral("个位"), QStringLiteral("十位"), QStringLiteral("百位"), QStringLiteral("千位")},
        {72, 72, 120, 22});
    s.label("计划类型标签", QStringLiteral("计划类型："), {200, 74, 64, 20});
    planTypeLabel = s.label("公式类标签", QString(), {264, 74, 120, 20});
    kindKey = s.edit("保存参数编辑框", QStringLiteral("定位计划"), {72, 98, 120, 22});
    chanceLabel = s.label("随机基准标签", QString(), {200, 100, 192, 20});

    foundRows = new FoundListModel(this);
    foundList = form.view("搜索公式列表框", foundRows, {100, 48, 60, 36, 60, 60, 60, 60}, {4, 204, 396, 206});
    // One line a row: a long formula is cut on the right with a mark, and shown whole in its tip.
    foundList->setWordWrap(false);
    foundList->setTextElideMode(Qt::ElideRight);
    foundList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Two lines: an ended search's summary, after the full list's text when it filled.
    searchStatus = form.label("搜索状态标签", QString(), {4, 412, 396, 36});
    searchStatus->setWordWrap(true);
    searchStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    searchFormula = form.edit("找公式编辑框", QString(), {4, 450, 110, 22});
    limitRows = form.checkBox("限公式数选择框", QStringLiteral("限条数："), {118, 450, 72, 22});
    rowLimit = form.edit("限公式编辑框", QStringLiteral("20"), {190, 450, 36, 22});
    searchLink = form.link("搜索新公式超级链接框", QStringLiteral("搜索新公式"), {236, 452, 70, 18});
    favouritesLink = form.link("搜索新公式超级链接框1", QStringLiteral("管理收藏公式"), {314, 452, 80, 18});

    // A header click re-sorts the model by that column; a double click takes the row's formula and
    // asks for the plan.
    connect(foundList->horizontalHeader(), &QHeaderView::sectionClicked, foundRows, &FoundListModel::sortBy);
    connect(foundList, &QTableView::doubleClicked, this, &FormulaPage::useFoundFormula);
    // Every input the chance depends on recomputes it: the three edits, the start list, which sets
    // the window in the accuracy context, and the plan type, whose signal fires only on a real
    // change.
    for (QLineEdit* edit : {periods, codeCount, accuracy})
        connect(edit, &QLineEdit::textChanged, this, &FormulaPage::updateChance);
    connect(startList, &QComboBox::currentIndexChanged, this, &FormulaPage::updateChance);
    connect(this, &FormulaPage::planTypeChanged, this, &FormulaPage::updateChance);
    // Run once here so the label and the context are set before any edit; m_planType is still
    // empty at this point.
    updateChance();
}

void FormulaPage::updateChance() {
    const PlanInputs inputs = planInputs();
    std::optional<Chance> chance;
    // Without a valid 期数 no chance is computed: the label text and tip get nullopt, the colour
    // stays normal and the context keeps its default chance.
    if (inputs.periods)
        chance = chanceOf(inputs.planType, *inputs.periods, inputs.codeCount);
    const double threshold = readNumber(accuracy->text().toStdString());
    // nearlyAll holds only when a chance exists and atMost reports the threshold as not above its
    // per-period rate.
    const bool nearlyAll = chance && atMost(threshold, chance->period);
    chanceLabel->setText(chanceLabelText(chance, nearlyAll));
    chanceLabel->setToolTip(chanceLabelTip(chance, inputs.periods.value_or(0), threshold, nearlyAll));
    QPalette palette = chanceLabel->palette();
    palette.setColor(QPalette::WindowText,
                     nearlyAll ? QColor(kNearlyAllColour) : this->palette().color(QPalette::WindowText));
    chanceLabel->setPalette(palette);

    AccuracyContext current;
    if (chance)
        current.chance = chance->period;
    // windowDraws is the start item less 3, floored at 0: the default item 23 gives 20, item 4
    // (the first issue after the four fixed choices) gives 1, and items 0 to 3 give 0.
    current.windowDraws = std::max(0, inputs.startItem - 3);
    foundRows->setCurrentContext(current);
}

std::optional<int> wholePeriodCount(const QString& text) {
    // Only 1 to 999999 match, so toInt cannot overflow; "", "0", "007" and "4.5" all give nullopt.
    static const QRegularExpression wholeFromOne(QStringLiteral("^[1-9][0-9]{0,5}$"));
    if (!wholeFromOne.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

PlanInputs FormulaPage::planInputs() const {
    PlanInputs inputs;
    // The plan type comes from m_planType as setPlanType left it, not from the combo; the combo's
    // text travels separately as pairText.
    inputs.planType = m_planType.toStdString();
    // With nothing selected (index -1, as after a clear), startItem keeps
    // kStartItemWhenNoneSelected.
    if (startList->currentIndex() >= 0)
        inputs.startItem = startList->currentIndex();
    inputs.periods = wholePeriodCount(periods->text());
    // 码数 text goes through readNumber and is cut to a whole number, with no range check here.
    inputs.codeCount = static_cast<int>(truncateToInteger(readNumber(codeCount->text().toStdString())));
    inputs.pairText = planTypes->currentText().toStdString();
    inputs.formula = formula->text().toStdString();
    return inputs;
}

void FormulaPage::setPlanType(const QString& planType) {
    // The label always shows the new type, but planTypeChanged, and with it updateChance, fires
    // only when the type differs from the one held.
    const bool changed = planType != m_planType;
    m_planType = planType;
    planTypeLabel->setText(planType);
    if (changed)
        emit planTypeChanged(planType);
}

void FormulaPage::resetStartList() {
    // Each index change during the clear and the first addItem reaches updateChance through the
    // constructor's connection.
    startList->clear();
    for (const std::string_view choice : kStartChoices)
        startList->addItem(ui::qt(choice));
}

void FormulaPage::addStartItem(const GridRow& row) {
    // Each issue goes in right after the fixed choices, ahead of those inserted before it, so the
    // first row ever added ends up last in the list.
    startList->insertItem(static_cast<int>(std::size(kStartChoices)), ui::qt(row.issue));
}

void FormulaPage::trimStartList(int gridRows) {
    // Item 20 is selected when the list has more than 20 items, otherwise none; then the last item
    // is removed. A grid of fewer than 20 rows instead selects item gridRows − 3 when the list is
    // that long: 10 rows select item 7, and 2 rows select none.
    startList->setCurrentIndex(20 < startList->count() ? 20 : -1);
    if (startList->count() > 0)
        startList->removeItem(startList->count() - 1);
    if (gridRows < 20)
        startList->setCurrentIndex(gridRows - 3 < startList->count() ? gridRows - 3 : -1);
}

void FormulaPage::useFoundFormula() {
    // Only the first selected index's row is used, and its column 0 holds the formula; with no
    // selection nothing changes and no plan is requested.
    const QModelIndexList selected = foundList->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    formula->setText(foundRows->text(selected.front().row(), 0));
    emit planRequested();
}

void FormulaPage::useFormula(const FormulaChoice& choice) {
    // These setText calls bypass the validators, and the 期数 and 码数 boxes' textChanged recompute
    // the chance before the plan type below is applied.
    formula->setText(choice.formula);
    periods->setText(choice.periods);
    codeCount->setText(choice.codeCount);
    // A plan type the combo lacks leaves its selection as it was, yet still comes in force through
    // setPlanType.
    if (const int item = planTypes->findText(choice.planType, Qt::MatchExactly); item >= 0)
        planTypes->setCurrentIndex(item);
    setPlanType(choice.planType);
}

QRadioButton* FormulaPage::radioOf(const PlanKind& kind) const {
    // Linear search by address over the table-ordered entries; nullptr for a kind that has no
    // radio here.
    for (const KindRadio& entry : kindRadios)
        if (entry.kind == &kind)
            return entry.radio;
    return nullptr;
}

} // namespace ql::app
