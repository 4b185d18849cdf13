/*
 * Ties the plan-kind radio buttons, the key box, the start-issue list and the position list to the
 * settings stored per key. Choosing a kind first saves the current controls under the key still in
 * the key box. It then writes the new kind's key, and that text change loads the new key's
 * settings at once through the textChanged connection. After that it refills the position list and
 * resets both list selections to the kind's defaults. A load fills the same controls and the
 * found-formula table that a save reads.
 */
#include "app/plan_kind_controller.h"

#include "app/main_window.h"
#include "app/message_sink.h"
#include "plans/kind_settings_store.h"
#include "plans/plan_kind.h"
#include "plans/plan_settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace ql::app {

namespace {

// The explicit length lets a string_view that is not null-terminated convert correctly.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The item of the start-issue list that a kind switch selects: grid row 60.
constexpr int kKindSwitchStartItem = 63;

void selectItem(QComboBox* list, int index) {
    // An index outside the list becomes -1, which leaves the list with no selected item instead of
    // failing.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

PlanKindController::PlanKindController(MainWindow& window, TableStore& store, MessageSink& messages)
    : QObject(&window), m_window(window), m_store(store), m_messages(messages) {
    for (const PlanKind& kind : planKinds()) {
        // The std::string copy gives control() a null-terminated name, which the string_view may
        // lack.
        auto* radio = window.control<QRadioButton>(std::string(kind.radioName).c_str());
        connect(radio, &QRadioButton::clicked, this, [this, &kind] { selectPlanKind(kind); });
    }
    // The key box loads whenever its text changes, also when the program sets it.
    connect(window.control<QLineEdit>("保存参数编辑框"), &QLineEdit::textChanged, this,
            [this] { loadKindSettings(); });
    // Item-selected handlers run on the user's choice only, not when the program selects an item.
    connect(window.control<QComboBox>("找验证开始组合框"), &QComboBox::activated, this,
            &PlanKindController::onStartChoice);
    connect(window.control<QComboBox>("计划类型组合框"), &QComboBox::activated, this,
            &PlanKindController::onPlanTypeChoice);
}

void PlanKindController::selectPlanKind(const PlanKind& kind) {
    // The save must come before setText below, because the key box still holds the old kind's key
    // here.
    saveKindSettings();
    m_window.control<QLineEdit>("保存参数编辑框")->setText(qt(kind.recordKey));
    auto* positions = m_window.control<QComboBox>("计划类型组合框");
    // The position list is refilled after the load that setText triggered, so any position the
    // load selected is replaced by item 0 below.
    positions->clear();
    for (const std::string_view position : kind.positions)
        positions->addItem(qt(position));
    m_window.control<QLabel>("公式类标签")->setText(qt(kind.initialPlanType));
    selectItem(m_window.control<QComboBox>("找验证开始组合框"), kKindSwitchStartItem);
    selectItem(positions, 0);
    // The radio is checked here as well, because this is also reached from loadAtStartUp and not
    // only from a click.
    if (auto* radio = m_window.control<QRadioButton>(std::string(kind.radioName).c_str()))
        radio->setChecked(true);
}

void PlanKindController::saveKindSettings() {
    PlanSettings settings;
    settings.startItem = m_window.control<QComboBox>("找验证开始组合框")->currentIndex();
    settings.periods = m_window.control<QLineEdit>("期数编辑框")->text().toStdString();
    settings.formula = m_window.control<QLineEdit>("计划公式编辑框")->text().toStdString();
    settings.codes = m_window.control<QLineEdit>("码数编辑框")->text().toStdString();
    settings.positionItem = m_window.control<QComboBox>("计划类型组合框")->currentIndex();
    settings.accuracy = m_window.control<QLineEdit>("准确率编辑框")->text().toStdString();

    const auto* list = m_window.control<QTableWidget>("搜索公式列表框");
    // The table always has 8 columns per row; a cell with no item is not written, so its column
    // keeps the row's default value.
    std::vector<FoundRow> rows(static_cast<std::size_t>(list->rowCount()));
    for (int row = 0; row < list->rowCount(); ++row)
        for (int column = 0; column < 8; ++column)
            if (const QTableWidgetItem* item = list->item(row, column))
                rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                    item->text().toStdString();

    const std::string key = m_window.control<QLineEdit>("保存参数编辑框")->text().toStdString();
    // An empty message means there is nothing to report.
    const std::string message = ql::saveKindSettings(m_store, key, settings, rows);
    if (!message.empty())
        m_messages.show(QString::fromStdString(message));
}

void PlanKindController::loadKindSettings() {
    const std::string key = m_window.control<QLineEdit>("保存参数编辑框")->text().toStdString();
    const KindSettingsLoad loaded = ql::loadKindSettings(m_store, key);
    // On a failed load, the controls keep whatever they held before.
    if (!loaded.message.empty()) {
        m_messages.show(QString::fromStdString(loaded.message));
        return;
    }
    auto* starts = m_window.control<QComboBox>("找验证开始组合框");
    if (loaded.settings.usesFallback()) {
        // With no stored settings, only the start list changes: it gets the fallback item, which
        // is then run through onStartChoice as if the user had chosen it, and the other fields
        // keep their text.
        selectItem(starts, PlanSettingsLoad::kFallbackStartItem);
        onStartChoice(PlanSettingsLoad::kFallbackStartItem);
    } else {
        const PlanSettings& s = *loaded.settings.settings;
        selectItem(starts, s.startItem);
        m_window.control<QLineEdit>("期数编辑框")->setText(QString::fromStdString(s.periods));
        m_window.control<QLineEdit>("计划公式编辑框")->setText(QString::fromStdString(s.formula));
        m_window.control<QLineEdit>("码数编辑框")->setText(QString::fromStdString(s.codes));
        selectItem(m_window.control<QComboBox>("计划类型组合框"), s.positionItem);
        m_window.control<QLineEdit>("准确率编辑框")->setText(QString::fromStdString(s.accuracy));
    }
    auto* list = m_window.control<QTableWidget>("搜索公式列表框");
    // Shrinking to 0 first deletes every old item, so no cell from the previous key survives in
    // the resized table.
    list->setRowCount(0);
    list->setRowCount(static_cast<int>(loaded.rows.size()));
    for (std::size_t row = 0; row < loaded.rows.size(); ++row)
        for (std::size_t column = 0; column < 8; ++column)
            list->setItem(static_cast<int>(row), static_cast<int>(column),
                          new QTableWidgetItem(QString::fromStdString(loaded.rows[row][column])));
}

void PlanKindController::onStartChoice(int index) {
    auto* starts = m_window.control<QComboBox>("找验证开始组合框");
    if (index < 0 || index >= starts->count())
        return;
    // startChoiceItem decides which item ends up selected, from the chosen item's text, its index
    // and the list size; the result goes through selectItem's range check.
    selectItem(starts, startChoiceItem(starts->itemText(index).toStdString(), index, starts->count()));
}

void PlanKindController::onPlanTypeChoice(int index) {
    auto* positions = m_window.control<QComboBox>("计划类型组合框");
    // The label shows the chosen position's text, which runPlanInWindow later reads as the plan
    // type.
    if (index >= 0 && index < positions->count())
        m_window.control<QLabel>("公式类标签")->setText(positions->itemText(index));
}

void PlanKindController::loadAtStartUp() {
    // The settings under the key already in the box are loaded first, and selectPlanKind then
    // saves them again under that key before it switches to 定位计划.
    loadKindSettings();
    if (const PlanKind* kind = planKindByRecordKey("定位计划"))
        selectPlanKind(*kind);
}

} // namespace ql::app
