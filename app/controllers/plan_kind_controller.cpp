/*
 * Keeps the 公式 page in step with the chosen plan kind. A switch first saves the outgoing kind's
 * inputs under the key box's text. It then writes the new key into that box, and through
 * textChanged that loads the new kind's stored settings and found rows from the table store. Save
 * and load failures come back as text and are shown through the message sink. Start-up goes
 * through loadAtStartUp.
 */
#include "app/controllers/plan_kind_controller.h"

#include "app/models/found_list_model.h"
#include "app/pages/formula_page.h"
#include "app/widgets/message_sink.h"
#include "plans/kind_settings_store.h"
#include "plans/plan_kind.h"
#include "plans/plan_settings.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace ql::app {

namespace {

// The item of the start-issue list that a kind switch selects: grid row 60.
constexpr int kKindSwitchStartItem = 63;

// Out-of-range indices clear the selection instead of picking a row. For example, index 63 on a
// list of 40 items selects nothing.
void selectItem(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

PlanKindController::PlanKindController(FormulaPage& page, TableStore& store, MessageSink& messages)
    : m_page(page), m_store(store), m_messages(messages) {
    // Each radio captures its kind by value. clicked fires only on user clicks, so the setChecked
    // in selectPlanKind does not run this handler again.
    for (const FormulaPage::KindRadio& entry : page.kindRadios)
        connect(entry.radio, &QRadioButton::clicked, this,
                [this, kind = entry.kind] { selectPlanKind(*kind); });
    // The key box loads whenever its text changes, also when the program sets it.
    connect(page.kindKey, &QLineEdit::textChanged, this, [this] { loadKindSettings(); });
    // Item-selected handlers run on the user's choice only, not when the program selects an item.
    connect(page.startList, &QComboBox::activated, this, &PlanKindController::onStartChoice);
    connect(page.planTypes, &QComboBox::activated, this, &PlanKindController::onPlanTypeChoice);
}

void PlanKindController::selectPlanKind(const PlanKind& kind) {
    // Saving must come before setText, while the key box still holds the outgoing kind's key.
    saveKindSettings();
    // A different key makes loadKindSettings run at once, before the plan types are refilled. The
    // selections that follow then set the start list to item 63 and the plan type to the first
    // position.
    m_page.kindKey->setText(ui::qt(kind.recordKey));
    m_page.planTypes->clear();
    for (const std::string_view position : kind.positions)
        m_page.planTypes->addItem(ui::qt(position));
    m_page.setPlanType(ui::qt(kind.initialPlanType));
    selectItem(m_page.startList, kKindSwitchStartItem);
    selectItem(m_page.planTypes, 0);
    // When radioOf finds no radio for the kind, the radio buttons stay as they are.
    if (QRadioButton* radio = m_page.radioOf(kind))
        radio->setChecked(true);
}

void PlanKindController::saveKindSettings() {
    PlanSettings settings;
    // Unselected lists are stored as index -1.
    settings.startItem = m_page.startList->currentIndex();
    settings.periods = m_page.periods->text().toStdString();
    settings.formula = m_page.formula->text().toStdString();
    settings.codes = m_page.codeCount->text().toStdString();
    settings.positionItem = m_page.planTypes->currentIndex();
    settings.accuracy = m_page.accuracy->text().toStdString();

    const std::string message = ql::saveKindSettings(m_store, m_page.kindKey->text().toStdString(), settings,
                                                     m_page.foundRows->leadingTexts(kFormulaListUtf8Bytes));
    // An empty message means the save went through; any other text is shown and nothing is undone.
    if (!message.empty())
        m_messages.show(ui::qt(message));
}

// Runs on every text change of the key box, keystrokes included.
void PlanKindController::loadKindSettings() {
    const KindSettingsLoad loaded = ql::loadKindSettings(m_store, m_page.kindKey->text().toStdString());
    if (!loaded.message.empty()) {
        m_messages.show(ui::qt(loaded.message));
        // On a load message no control changes, so the page keeps the previous inputs and found
        // rows.
        return;
    }
    if (loaded.settings.usesFallback()) {
        selectItem(m_page.startList, PlanSettingsLoad::kStartChoiceWithoutSettings);
        // activated fires only on user choices, so the fallback choice is passed to onStartChoice
        // by hand. The text inputs keep their current contents.
        onStartChoice(PlanSettingsLoad::kStartChoiceWithoutSettings);
    } else {
        const PlanSettings& s = *loaded.settings.settings;
        selectItem(m_page.startList, s.startItem);
        m_page.periods->setText(ui::qt(s.periods));
        m_page.formula->setText(ui::qt(s.formula));
        m_page.codeCount->setText(ui::qt(s.codes));
        selectItem(m_page.planTypes, s.positionItem);
        m_page.accuracy->setText(ui::qt(s.accuracy));
    }
    m_page.foundRows->setTexts(loaded.rows);
}

void PlanKindController::onStartChoice(int index) {
    QComboBox* starts = m_page.startList;
    if (index < 0 || index >= starts->count())
        return;
    // startChoiceItem may move the selection to another item, judged from the chosen item's text,
    // its index and the list size.
    selectItem(starts, startChoiceItem(starts->itemText(index).toStdString(), index, starts->count()));
}

void PlanKindController::onPlanTypeChoice(int index) {
    if (index >= 0 && index < m_page.planTypes->count())
        m_page.setPlanType(m_page.planTypes->itemText(index));
}

void PlanKindController::loadAtStartUp() {
    // The first load uses the key already in the box. Switching to 定位计划 then saves those inputs
    // back under that key before loading its own. When no kind has that record key, the page keeps
    // the first load.
    loadKindSettings();
    if (const PlanKind* kind = planKindByRecordKey("定位计划"))
        selectPlanKind(*kind);
}

} // namespace ql::app
