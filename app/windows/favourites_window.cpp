/*
 * A window for keeping the main form's current formula as a favourite and for listing, using and
 * deleting kept ones. When it opens, it copies the formula, periods, code count and plan type from
 * the main form. Changes go to the store through addFavourite, listFavourites and
 * deleteFavourites. A FavouritesList holds the rows on show, and its listReplaced, rowInserted and
 * rowRemoved signals drive the grid, so grid rows follow the list's indices. A double-click emits
 * formulaChosen to the main form's useFormula, then runs the plan when a runner was given.
 */
#include "app/windows/favourites_window.h"

#include "app/models/accuracy_context.h"
#include "app/models/favourites_list.h"
#include "app/models/record_grid_model.h"
#include "app/pages/formula_page.h"
#include "app/widgets/form_builder.h"
#include "app/widgets/link_label.h"
#include "app/widgets/message_sink.h"
#include "base/number_text.h"
#include "plans/favourites.h"
#include "plans/formula_verify.h"
#include "plans/plan_accuracy.h"
#include "plans/plan_run.h"
#include "ui/qt_text.h"

#include <QHeaderView>
#include <QRegularExpressionValidator>

namespace ql::app {

namespace {

// The column order matches the headers given to form.grid. RecordColumn holds each favourite's
// record number in the store and is hidden.
enum Column { FormulaColumn, PeriodsColumn, CodesColumn, TypeColumn, RecordColumn };

// Vertical centring is added to whatever horizontal alignment the caller asks for.
QTableWidgetItem* cell(const std::string& text, Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(ui::qt(text));
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

FavouritesWindow::FavouritesWindow(FormulaPage& mainForm, TableStore& store, MessageSink& messages,
                                   std::function<void()> runPlan, const RecordGridModel* history,
                                   QWidget* parent)
    : Named<QWidget>(parent, Qt::Window), m_mainForm(mainForm), m_store(store), m_messages(messages),
      m_runPlan(std::move(runPlan)), m_history(history) {
    setObjectName(QStringLiteral("收藏公式窗口"));
    setWindowTitle(QStringLiteral("收藏公式管理"));
    setFixedSize(kFavouritesWindowWidth, kFavouritesWindowHeight);
    move(50, 50);
    const FormBuilder form(this);

    // Controls built through `current` are children of the group box, so their rectangles are
    // relative to it.
    const FormBuilder current(form.group("分组框1", QStringLiteral("当前正在使用公式"), {8, 8, 296, 104}));
    current.label("标签2", QStringLiteral("公式类型："), {16, 24, 80, 24});
    // The plan type is copied once here. addFavourite reuses this copy, so a later change in the
    // main form does not alter what is saved.
    m_planType = mainForm.planType();
    planTypeLabel = current.label("公式类标签", m_planType, {80, 24, 128, 18});
    current.label("标签3", QStringLiteral("使用公式："), {16, 48, 80, 24});
    formula = current.edit("计划公式编辑框", mainForm.formula->text(), {80, 48, 130, 20});
    current.label("标签14", QStringLiteral("期数："), {16, 72, 30, 20});
    // The validator below allows 1 to 999999: a first digit from 1 to 9, then at most five more
    // digits. A leading zero cannot be typed.
    periods = current.edit("期数编辑框", mainForm.periods->text(), {60, 74, 28, 20});
    // 期数 is a whole number from 1 up here as in the main window.
    periods->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]{0,5}")), periods));
    current.label("标签15", QStringLiteral("码数："), {112, 72, 32, 20});
    codeCount = current.edit("码数编辑框", mainForm.codeCount->text(), {160, 72, 32, 20});
    keep = current.button("收藏按钮", QStringLiteral("收藏"), {216, 24, 64, 64});

    const FormBuilder listing(form.group("分组框2", QStringLiteral("查看已收藏公式"), {312, 8, 256, 80}));
    listing.label("标签1", QStringLiteral("查看公式类型："), {8, 16, 88, 24});
    kindFilter = listing.combo("找公式类组合框",
                               {QStringLiteral("定位计划"), QStringLiteral("二星计划"),
                                QStringLiteral("三星计划"), QStringLiteral("四星计划")},
                               {96, 18, 144, 20});
    // Index -1 leaves the filter blank. activated fires only when the user picks an item, so
    // nothing is listed by kind until then.
    kindFilter->setCurrentIndex(-1);
    showAll = listing.button("查看所有收藏", QStringLiteral("查看所有收藏"), {8, 40, 232, 32});
    deleteAllLink = form.link("超级链接框2", QStringLiteral("删除列表中所有公式"), {312, 90, 120, 22});
    deleteLink = form.link("超级链接框1", QStringLiteral("删除已选择公式"), {448, 90, 120, 22});
    // The record column has width 0 and is hidden, yet it still carries each row's record.
    list = form.grid("搜索列表框",
                     {QStringLiteral("    公式 【双击使用公式】"), QStringLiteral("期数"),
                      QStringLiteral("码数"), QStringLiteral("计划类型"), QStringLiteral("记录位置")},
                     {360, 50, 50, 80, 0}, {8, 120, 560, 280});
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setColumnHidden(RecordColumn, true);
    listed = new FavouritesList(this);
    connect(listed, &FavouritesList::listReplaced, this, &FavouritesWindow::showList);
    // The grid row is inserted at the list's own index before it is filled, which keeps the grid
    // and the list aligned.
    connect(listed, &FavouritesList::rowInserted, this, [this](int row) {
        list->insertRow(row);
        showRow(row);
    });
    connect(listed, &FavouritesList::rowRemoved, list, &QTableWidget::removeRow);
    connect(this, &FavouritesWindow::formulaChosen, &mainForm, &FormulaPage::useFormula);

    connect(keep, &QPushButton::clicked, this, &FavouritesWindow::addFavourite);
    connect(showAll, &QPushButton::clicked, this, &FavouritesWindow::listAll);
    connect(kindFilter, &QComboBox::activated, this, &FavouritesWindow::listKind);
    connect(list, &QTableWidget::cellDoubleClicked, this, &FavouritesWindow::useSelected);
    connect(deleteAllLink, &LinkLabel::clicked, this, &FavouritesWindow::deleteListed);
    connect(deleteLink, &LinkLabel::clicked, this, &FavouritesWindow::deleteSelected);
}

// Reads the favourite at the same index in the list. The four visible cells share one accuracy
// tooltip; the record cell gets none.
void FavouritesWindow::showRow(int row) {
    const Favourite& favourite = listed->at(row);
    list->setItem(row, FormulaColumn, cell(favourite.formula, Qt::AlignLeft));
    list->setItem(row, PeriodsColumn, cell(favourite.periods, Qt::AlignRight));
    list->setItem(row, CodesColumn, cell(favourite.codes, Qt::AlignRight));
    list->setItem(row, TypeColumn, cell(favourite.planType, Qt::AlignLeft));
    list->setItem(row, RecordColumn, cell(std::to_string(favourite.record), Qt::AlignLeft));
    const QString tip = accuracyTip(favourite);
    for (const int column : {FormulaColumn, PeriodsColumn, CodesColumn, TypeColumn})
        list->item(row, column)->setToolTip(tip);
}

QString FavouritesWindow::accuracyTip(const Favourite& favourite) const {
    // When the periods text is not a whole count, neither the chance nor a replay is computed, and
    // the tip carries neither.
    const std::optional<int> periods = wholePeriodCount(ui::qt(favourite.periods));
    const int codeCount = static_cast<int>(truncateToInteger(readNumber(favourite.codes)));
    const std::optional<Chance> chance =
        periods ? chanceOf(favourite.planType, *periods, codeCount) : std::nullopt;
    const int startItem = m_mainForm.planInputs().startItem;
    // Without a history, valid periods, or enough history rows for the main form's start item, the
    // tip has no accuracy and an offset of 0.
    if (!m_history || !periods || !planWindowFits(m_history->rows().size(), startItem))
        return favouriteTip(std::nullopt, 0, chance);
    // The 龙虎 pair is the favourite's own plan type, as using it selects that item.
    const FamilyRule rule(favourite.planType, favourite.planType);
    const Verification replay = verifyFormula(m_history->rows(), startItem, rule,
                                              PreparedFormula(favourite.formula), codeCount, *periods);
    // The accuracy stays empty when the replay counted no hits and no misses, so no percentage is
    // formed from zero trials.
    std::optional<float> accuracy;
    if (replay.counters.hits + replay.counters.misses > 0)
        accuracy = accuracyPercent(replay.counters.hits, replay.counters.misses);
    return favouriteTip(accuracy, startItem - 3, chance);
}

void FavouritesWindow::showList() {
    // Emptying the grid first drops the old items and the selection before it is sized to the new
    // list.
    list->setRowCount(0); // the selection goes with the rows
    list->setRowCount(listed->size());
    for (int row = 0; row < listed->size(); ++row)
        showRow(row);
}

// The texts are saved as typed. The store's message is shown in every case. Only an Added outcome
// puts the new favourite into the list, so a refused add leaves the rows as they were.
void FavouritesWindow::addFavourite() {
    Favourite favourite;
    favourite.formula = formula->text().toStdString();
    favourite.periods = periods->text().toStdString();
    favourite.codes = codeCount->text().toStdString();
    favourite.planType = m_planType.toStdString();
    // The key is the main window's kind at this moment; the class caption is the one copied at opening.
    const FavouriteAdd added = ql::addFavourite(m_store, m_mainForm.kindKey->text().toStdString(), favourite);
    m_messages.show(ui::qt(added.message));
    if (added.outcome == FavouriteAdd::Outcome::Added)
        listed->addNewest(added.added);
}

void FavouritesWindow::listAll() {
    listed->replace(listFavourites(m_store));
}

// Index -1 is ignored, so a blank filter leaves the current list as it is.
void FavouritesWindow::listKind(int index) {
    if (index >= 0)
        listed->replace(listFavouritesOfKind(m_store, kindFilter->itemText(index).toStdString()));
}

void FavouritesWindow::useSelected() {
    // The current row, not the clicked cell, picks the favourite. The bounds test guards against a
    // current row left over from a longer list.
    const int row = list->currentRow();
    if (row < 0 || row >= listed->size())
        return;
    const Favourite& favourite = listed->at(row);
    emit formulaChosen({ui::qt(favourite.formula), ui::qt(favourite.periods), ui::qt(favourite.codes),
                        ui::qt(favourite.planType)});
    if (m_runPlan)
        m_runPlan();
}

void FavouritesWindow::deleteListed() {
    // Answering No, or a sink that cannot ask, leaves the store and the list untouched.
    if (!m_messages.ask(ui::qt(kDeleteListedQuestion)))
        return;
    // All listed favourites go in one change of the file, or none; a row whose record is gone
    // already (the file was changed elsewhere) leaves the list too.
    const FavouriteDeletion deletion = deleteFavourites(m_store, listed->records());
    if (deletion.failed()) {
        m_messages.show(ui::qt(deletion.error));
        return;
    }
    listed->replace({});
}

void FavouritesWindow::deleteSelected() {
    const int row = list->currentRow();
    // A current row can remain with nothing selected, so the code also requires a selected item
    // before it deletes.
    if (row < 0 || row >= listed->size() || list->selectedItems().isEmpty()) {
        m_messages.show(ui::qt(kNothingSelectedMessage));
        return;
    }
    // An error message is shown, yet the row still leaves the list whenever the store reports at
    // least one deletion.
    const FavouriteDeletion deletion = deleteFavourites(m_store, {listed->at(row).record});
    if (deletion.failed())
        m_messages.show(ui::qt(deletion.error));
    if (deletion.deleted == 0)
        return;
    listed->remove(row);
    // The selection moves to the row above the removed one, or to row 0. For example, removing row
    // 3 selects row 2, and removing row 0 selects the new row 0.
    if (list->rowCount() > 0)
        list->selectRow(row > 0 ? row - 1 : 0);
}

} // namespace ql::app
