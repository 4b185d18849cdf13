#pragma once
// The 分析 page: the ten selection radios, the count of draws analysed, the analysis grid with its
// fourteen categories and the trend grid. A click on a radio analyses the draw history for its
// selection; a new draw repeats the last analysis while the page shows.

#include <QWidget>

#include <array>
#include <optional>

class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace ql {
struct OmissionResult;
}

namespace ql::app {

class RecordGridModel;

class AnalysisPage : public QWidget {
    Q_OBJECT
  public:
    explicit AnalysisPage(const RecordGridModel& history, QWidget* parent = nullptr);

    // `analyseOmission` for the selection of `selections[index]` over the history, into the grids.
    void analyse(std::size_t index);
    // The last analysis again over the history as it is now, when the page shows and a selection
    // has been analysed.
    void refreshWhenShown();

    std::array<QRadioButton*, 10> selections{}; // `单选框1` .. `单选框10`
    QLineEdit* drawCount;                       // `遗漏分析期数编辑框`
    QTableWidget* analysisGrid;                 // `分析表格`
    QTableWidget* trendGrid;                    // `走势图表格`

  private:
    void showResult(const OmissionResult& result);

    const RecordGridModel& m_history;
    std::optional<std::size_t> m_analysed;
};

} // namespace ql::app
