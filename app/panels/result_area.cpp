#include "app/panels/result_area.h"

#include "app/models/draw_state.h"
#include "app/panels/reduction_panel.h"
#include "app/widgets/form_builder.h"
#include "app/widgets/message_sink.h"
#include "chat/clipboard.h"
#include "ui/qt_text.h"

#include <QLabel>

namespace ql::app {

ResultArea::ResultArea(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("选择夹3"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("显结果"));
    addTab(page, QStringLiteral("显结果"));
    const FormBuilder in(FormBuilder(page).frame("计划外形框", {0, 0, 450, 366}));
    // The value labels hold state for the plan run and the reduction; the text box covers them.
    planCodesLabel = in.label("算出号标签", QStringLiteral("算出号标签   12359"), {4, 310, 200, 16});
    workingCodesLabel = in.label("算出号标签1", QString(), {208, 310, 120, 16});
    latestDrawTime = in.label("最新开奖时间标签", QString(), {4, 328, 250, 16});
    planText = in.textBox("编辑框", QStringLiteral("*"), {2, 2, 446, kPlanTextHeight});
    reduction = new ReductionPanel(in.parent());
    reduction->setGeometry(2, 2 + kPlanTextHeightWithBets + 2, 446, 135);
    reduction->setVisible(false);
}

void ResultArea::showReduction(bool shown) {
    planText->resize(planText->width(), shown ? kPlanTextHeightWithBets : kPlanTextHeight);
    reduction->setVisible(shown);
}

void ResultArea::showLatestDrawTime(const DrawState& state) {
    latestDrawTime->setText(ui::qt(state.latestTime));
    latestDrawTime->repaint();
}

void ResultArea::showPlanCodes(const QString& codes) {
    m_planCodes = codes;
    planCodesLabel->setText(codes);
    setWorkingCodes(codes);
}

void ResultArea::setWorkingCodes(const QString& codes) {
    m_workingCodes = codes;
    workingCodesLabel->setText(codes);
}

void ResultArea::copyPlanText(Clipboard& clipboard, MessageSink& messages) const {
    clipboard.setText(ui::fromDisplayText(planText->toPlainText()));
    messages.show(kPlanCopiedMessage);
}

} // namespace ql::app
