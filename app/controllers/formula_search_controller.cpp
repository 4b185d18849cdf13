#include "app/controllers/formula_search_controller.h"

#include "app/controllers/plan_run_controller.h"
#include "app/controllers/window_search_host.h"
#include "app/models/found_list_model.h"
#include "app/models/record_grid_model.h"
#include "app/pages/formula_page.h"
#include "app/widgets/link_label.h"
#include "app/widgets/message_sink.h"
#include "base/number_text.h"
#include "plans/holdout.h"
#include "plans/plan_run.h"
#include "plans/plan_settings.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace ql::app {

namespace {

constexpr int kCollectMilliseconds = 100; // found rows reach the list this often
constexpr int kFormulaMilliseconds = 250; // the formula under test, at a pace a person can read

} // namespace

FormulaSearchController::FormulaSearchController(FormulaPage& page, const RecordGridModel& history,
                                                 MessageSink& messages, int threads, int listCap)
    : m_page(page), m_history(history), m_messages(messages), m_threads(threads), m_listCap(listCap),
      m_count(std::make_shared<SearchCount>()) {
    m_collectTimer.setInterval(kCollectMilliseconds);
    m_formulaTimer.setInterval(kFormulaMilliseconds);
    connect(&m_collectTimer, &QTimer::timeout, this, &FormulaSearchController::collect);
    connect(&m_formulaTimer, &QTimer::timeout, this, &FormulaSearchController::showFormula);
    connect(page.searchLink, &LinkLabel::clicked, this, &FormulaSearchController::toggle);

    // Every control the workers read hands a fresh snapshot on when it changes.
    for (QLineEdit* edit : {page.periods, page.codeCount, page.accuracy, page.rowLimit})
        connect(edit, &QLineEdit::textChanged, this, &FormulaSearchController::refreshSettings);
    connect(page.limitRows, &QCheckBox::toggled, this, &FormulaSearchController::refreshSettings);
    connect(page.startList, &QComboBox::currentIndexChanged, this, &FormulaSearchController::refreshSettings);
    connect(page.planTypes, &QComboBox::currentTextChanged, this, &FormulaSearchController::refreshSettings);
    // Another plan kind's list is on the page now, and the rows of the search belong to the kind it
    // started on: the search ends and its rows not yet listed go.
    connect(&page, &FormulaPage::planTypeChanged, this, [this] {
        if (!m_host)
            return;
        showRunning(false);
        m_search.stop();
        abandonSearch();
    });
}

FormulaSearchController::~FormulaSearchController() {
    stopAndWait();
}

void FormulaSearchController::stopAndWait() {
    m_search.stop();
    abandonSearch();
    m_search.wait();
}

void FormulaSearchController::abandonSearch() {
    if (m_host)
        m_host->abandon();
    m_host.reset();
    m_searchedRows.reset();
    m_collectTimer.stop();
    m_formulaTimer.stop();
}

int FormulaSearchController::peakSearches() const {
    return m_count->peak.load();
}

void FormulaSearchController::toggle() {
    if (m_running)
        stop();
    else
        start();
}

void FormulaSearchController::showRunning(bool running) {
    m_running = running;
    m_page.searchLink->setText(running ? kStopSearchCaption : kSearchCaption);
}

void FormulaSearchController::start() {
    // Only a start needs the history: a running search can always be stopped.
    if (m_history.rowCount() + 1 < kLeastGridRows) {
        m_messages.show(kNoHistoryForSearchMessage);
        return;
    }
    if (!wholePeriodCount(m_page.periods->text())) {
        m_messages.show(kBadPeriodsMessage);
        return;
    }
    showRunning(true);
    m_page.searchStatus->clear();
    m_page.searchStatus->setToolTip({});
    m_page.foundRows->clear();
    m_listFull = false;

    // A stopped search that still finishes its formula is no longer collected: its rows would be
    // cleared by this start anyway.
    if (m_host)
        m_host->abandon();
    SearchSettings settings = readSettings();
    const FoundListModel::ContextId context = contextOf(settings);
    m_host = std::make_shared<WindowSearchHost>(std::move(settings), context, m_count, kFoundRowsWaiting);
    m_searchedRows = m_history.snapshot();
    SearchRequest request;
    request.planType = m_page.planType().toStdString();
    request.threads = m_threads;
    request.listCap = static_cast<std::uint64_t>(m_listCap);
    m_search.start(m_host, std::move(request));
    m_collectTimer.start();
    m_formulaTimer.start();
}

void FormulaSearchController::stop() {
    showRunning(false);
    refreshSettings();
    m_search.stop();
}

SearchSettings FormulaSearchController::readSettings() {
    const FormulaPage& page = m_page;
    const PlanInputs inputs = page.planInputs();
    if (inputs.periods)
        m_periods = *inputs.periods;
    SearchSettings settings;
    settings.running = m_running;
    settings.rows = m_history.snapshot();
    settings.startItem = inputs.startItem;
    settings.periodLength = m_periods;
    settings.codeCount = inputs.codeCount;
    settings.pairText = inputs.pairText;
    settings.threshold = readNumber(page.accuracy->text().toStdString());
    if (page.limitRows->isChecked())
        settings.listLimit = readNumber(page.rowLimit->text().toStdString());
    // Fewer earlier draws than that say nothing: the rows then go without a hold-out replay.
    const int earlier = holdoutDraws(settings.rows->size(), settings.startItem);
    settings.holdoutDraws = earlier >= kMinHoldoutDraws ? earlier : 0;
    return settings;
}

FoundListModel::ContextId FormulaSearchController::contextOf(const SearchSettings& settings) const {
    AccuracyContext context;
    if (const std::optional<Chance> chance =
            chanceOf(m_page.planType().toStdString(), settings.periodLength, settings.codeCount))
        context.chance = chance->period;
    if (planWindowFits(settings.rows->size(), settings.startItem))
        context.windowDraws = settings.startItem - 3;
    context.holdoutDraws = holdoutDraws(settings.rows->size(), settings.startItem);
    return m_page.foundRows->contextId(context);
}

void FormulaSearchController::historyChanged() {
    // The snapshot is shared: the workers take the new grid at their next formula.
    if (m_host && m_history.snapshot() != m_searchedRows) {
        m_searchedRows = m_history.snapshot();
        refreshSettings();
    }
}

void FormulaSearchController::refreshSettings() {
    if (!m_host)
        return;
    SearchSettings settings = readSettings();
    const FoundListModel::ContextId context = contextOf(settings);
    m_host->updateSettings(std::move(settings), context);
}

void FormulaSearchController::collect() {
    if (!m_host)
        return;
    WindowSearchHost::Progress progress = m_host->takeProgress(kFoundRowsWaiting);
    m_page.foundRows->insertFound(std::move(progress.rows), progress.tags);
    if (progress.limitReached && m_running) {
        showRunning(false);
        refreshSettings();
    }
    if (progress.limitReached == ListEnd::Cap) {
        m_listFull = true;
        m_page.searchStatus->setText(kFoundListFullStatus);
    }
    if (!progress.ended)
        return;
    showFormula();
    m_lastFormulaCount = *progress.ended;
    m_host.reset();
    m_searchedRows.reset();
    m_collectTimer.stop();
    m_formulaTimer.stop();
    // A search that ran out of formulas ends by itself too.
    showRunning(false);
    showSummary();
}

void FormulaSearchController::showSummary() {
    const std::shared_ptr<const std::vector<GridRow>> rows = m_history.snapshot();
    const QString summary =
        searchSummaryText(m_page.foundRows->summary(), betterStart(rows ? rows->size() : 0));
    const QString text = m_listFull ? kFoundListFullStatus + summary : summary;
    m_page.searchStatus->setText(text);
    // The tip holds the line too, for a page where it would not fit.
    m_page.searchStatus->setToolTip(text);
}

std::optional<QString> FormulaSearchController::betterStart(std::size_t rows) const {
    const QComboBox& list = *m_page.startList;
    const int current = m_page.planInputs().startItem;
    const int first = static_cast<int>(std::size(kStartChoices));
    // Outwards from the item in force (which may lie past the list's end): the nearest item that
    // leaves enough draws.
    const int reach = std::max(current, static_cast<int>(list.count()));
    for (int distance = 0; distance <= reach; ++distance)
        for (const int item : {current - distance, current + distance})
            if (item >= first && item < list.count() && holdoutDraws(rows, item) >= kMinHoldoutDraws)
                return list.itemText(item);
    return std::nullopt;
}

void FormulaSearchController::showFormula() {
    if (!m_host)
        return;
    const std::string formula = m_host->latestFormula();
    if (!formula.empty())
        m_page.searchFormula->setText(ui::qt(formula));
}

} // namespace ql::app
