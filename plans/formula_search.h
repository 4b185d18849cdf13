#pragma once
// The formula search: a worker that tries random formulas one after another over the recent draws
// and lists each whose accuracy reaches the threshold.

#include "plans/formula_verify.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ql {

// The grid as the search replays it: rows[0] is grid row 1; grid row startItem − 3 is verified first.
struct SearchWindow {
    std::vector<GridRow> rows;
    int startItem = 0;
};

// What the worker reads and writes in the window. Every call comes from the worker thread; the
// window answers with live control values and makes its changes on its own thread.
class SearchControls : public PredictionInputs {
  public:
    // True once the link caption reads "搜索新公式" again; read once per formula.
    virtual bool stopRequested() = 0;
    // The record grid and the selected index of `找验证开始组合框`, read once per formula.
    virtual SearchWindow searchWindow() = 0;
    // Writes the formula under test into `找公式编辑框`.
    virtual void setFormula(const std::string& formula) = 0;
    // `准确率编辑框` as a number.
    virtual double threshold() = 0;
    // `限公式编辑框` as a number while `限公式数选择框` is ticked; nullopt otherwise.
    virtual std::optional<double> listLimit() = 0;
    virtual int listRowCount() = 0;
    virtual void clearRows() = 0;
    // A found formula, inserted at the top of `搜索公式列表框`.
    virtual void insertRow(const FoundRow& row) = 0;
    // Sets the link caption back to "搜索新公式" (the list reached its limit).
    virtual void endSearch() = 0;
};

using FormulaSource = std::function<std::string()>;

// The worker body for the plan kind `kind`: clears the list, then tests formulas from `nextFormula`
// until the controls or `stop` ask it to end, both read once per formula.
void searchWorker(SearchControls& controls, std::string kind, const FormulaSource& nextFormula,
                  const std::atomic<bool>& stop);

// Owns the one search worker. Starting while a stopped worker still finishes its formula never
// leaves two running: the new worker joins the old one before it touches the list, and the caller
// does not wait. start, stop and the destructor are called from one thread.
class FormulaSearch {
  public:
    FormulaSearch() = default;
    FormulaSearch(const FormulaSearch&) = delete;
    FormulaSearch& operator=(const FormulaSearch&) = delete;
    // Stops the worker and joins it (it ends after its current formula).
    ~FormulaSearch();

    // Stops any previous worker and starts a new one; an empty source means randomFormula.
    void start(std::shared_ptr<SearchControls> controls, std::string kind, FormulaSource source = {});
    // Asks the worker to end after its current formula; returns at once.
    void stop();
    // Whether a worker has not finished yet.
    bool running() const;
    // Waits until the current worker has ended (for callers that run a search to its end).
    void wait();

  private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<std::atomic<bool>> m_done;
};

} // namespace ql
