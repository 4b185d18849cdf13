#pragma once
// The bet-reduction group `分组框5` "单式计划号码缩水": the single bets of the plan digits, the
// digits kept, the odd/even and kind filters, and the links that reduce, reset and copy.

#include <QGroupBox>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ql::app {

class LinkLabel;

class ReductionPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit ReductionPanel(QWidget* parent = nullptr);

    QLineEdit* bets;                     // `缩水号码编辑框`
    std::array<QCheckBox*, 10> digits{}; // `选0` .. `选9` in `分组框6`
    QRadioButton* odd;                   // `单选择框`
    QRadioButton* even;                  // `双选择框`
    QCheckBox* leopard;                  // `豹子选择框`
    QCheckBox* group3;                   // `组三选择框`
    QCheckBox* group6;                   // `组六选择框`
    LinkLabel* resetLink;                // `重新初始号码超级链接框3`
    LinkLabel* copyLink;                 // `超级链接框3`
    LinkLabel* reduceLink;               // `开始缩水号码超级链接框2`
    QLabel* betCount;                    // `缩水后数标签`
};

} // namespace ql::app
