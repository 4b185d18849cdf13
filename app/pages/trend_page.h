#pragma once
// The 走势 page: the chart canvas `画板1` and the five chart buttons, each drawing its chart of the
// draw history.

#include "draw/draw_history.h"

#include <QWidget>

#include <array>
#include <string_view>
#include <vector>

class QLabel;
class QPushButton;

namespace ql::app {

class RecordGridModel;

class TrendPage : public QWidget {
    Q_OBJECT
  public:
    explicit TrendPage(const RecordGridModel& history, QWidget* parent = nullptr);

    // Draws the chart of `kind` ("后一", "后二", "后三", "后四", "五星") over the newest `draws` rows.
    void showChart(const std::vector<GridRow>& rows, std::string_view kind, int draws);
    // A fetch has ended: the 个位 chart of the newest 60 draws.
    void showLatestChart();

    QLabel* canvas;                             // `画板1`
    std::array<QPushButton*, 5> chartButtons{}; // `个位60期走势图` .. `五星99期走势图`

  private:
    const RecordGridModel& m_history;
};

} // namespace ql::app
