#pragma once
// "搜索新公式" on the 公式 page: the link starts a formula search over the record grid and stops
// it again ("停止搜索"); found formulas go to the top of `搜索公式列表框`, the formula under test
// into `找公式编辑框` a few times a second. The search runs on every core, through the same
// FormulaSearch as qingluan-engine search.

#include "app/models/found_list_model.h"
#include "plans/formula_search.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace ql::app {

class FormulaPage;
class MessageSink;
class RecordGridModel;
class WindowSearchHost;
struct SearchCount;

inline const QString kSearchCaption = QStringLiteral("搜索新公式");
inline const QString kStopSearchCaption = QStringLiteral("停止搜索");
inline const QString kNoHistoryForSearchMessage =
    QStringLiteral("当前开奖记录未成功载入，请手动刷新记录后再进行搜索公式！");

// A search that has ended sums up on `搜索状态标签` what it listed: the rows, their mean accuracy
// in the window and before it, and the chance rate (after the full list's text when it filled).

// The most rows a search lists: far more than a person reads, and a bound on what a search left
// running for hours can hold.
inline constexpr int kFoundListCap = 100000;
// With a threshold almost every formula reaches, the search finds rows faster than a person can
// read them: a collection lists at most this many (a few milliseconds of work), and the workers
// wait while as many are waiting for the list.
inline constexpr std::size_t kFoundRowsWaiting = 10000;
inline const QString kFoundListFullStatus =
    QStringLiteral("公式列表已满%1条，搜索已停止。").arg(kFoundListCap);

class FormulaSearchController : public QObject {
    Q_OBJECT
  public:
    // `threads`: search workers, 0 for one per core; `listCap`: the most rows a search lists.
    FormulaSearchController(FormulaPage& page, const RecordGridModel& history, MessageSink& messages,
                            int threads = 0, int listCap = kFoundListCap);
    // Stops the search and waits for its workers, so none outlives the page.
    ~FormulaSearchController() override;

    // A click on the link: starts a search when none runs, stops the one that runs otherwise.
    void toggle();
    // Stops the search and waits until its workers have ended (shutdown).
    void stopAndWait();
    // The history has changed (a load or a new draw has ended): a running search replays the new
    // grid from its next formula on.
    void historyChanged();

    // Whether a search (or a stopped one still finishing its formula) has not ended yet, or its
    // last rows have not reached the list yet.
    bool searching() const { return m_host || m_search.running(); }
    // The most searches of this page that ever ran at the same time.
    int peakSearches() const;
    // Formulas tested by the search that ended last.
    std::uint64_t lastFormulaCount() const { return m_lastFormulaCount; }

  private:
    void start();
    void stop();
    // The run flag the workers read, and the link's caption that shows it.
    void showRunning(bool running);
    // The controls as the workers read them, taken now on this thread.
    SearchSettings readSettings();
    // The list's number for what rows found with these settings are measured against.
    FoundListModel::ContextId contextOf(const SearchSettings& settings) const;
    void refreshSettings();
    // The summary of the rows listed, when the search has ended.
    void showSummary();
    // The start item nearest the one in force that leaves enough earlier draws for a hold-out
    // replay over the grid of `rows` rows, as the start list shows it.
    std::optional<QString> betterStart(std::size_t rows) const;
    // Moves what the workers found to the list and ends the search when they are done.
    void collect();
    void showFormula();
    // The search in progress is no longer collected; its workers end without waiting for the list.
    void abandonSearch();

    FormulaPage& m_page;
    const RecordGridModel& m_history;
    MessageSink& m_messages;
    int m_threads;
    int m_listCap;
    double m_periods = 4; // the last valid 期数, kept while the box is being edited
    std::shared_ptr<SearchCount> m_count;
    std::shared_ptr<WindowSearchHost> m_host; // the search in progress, until its end is collected
    std::shared_ptr<const std::vector<GridRow>> m_searchedRows; // the grid the workers replay now
    bool m_running = false; // a search runs and has not been asked to stop
    QTimer m_collectTimer;
    QTimer m_formulaTimer;
    std::uint64_t m_lastFormulaCount = 0;
    bool m_listFull = false; // the search in progress filled the list
    FormulaSearch m_search;  // last: its destructor stops and joins the workers first
};

} // namespace ql::app
