#pragma once
// The 分析 page: the ten selection radios, the count of draws analysed, the analysis grid with its
// fourteen categories and the trend grid.

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace ql::app {

class AnalysisPage : public QWidget {
    Q_OBJECT
  public:
    explicit AnalysisPage(QWidget* parent = nullptr);

    std::array<QRadioButton*, 10> selections{}; // `单选框1` .. `单选框10`
    QLineEdit* drawCount;                       // `遗漏分析期数编辑框`
    QTableWidget* analysisGrid;                 // `分析表格`
    QTableWidget* trendGrid;                    // `走势图表格`
};

} // namespace ql::app
