/*
 * Builds the one result page and keeps it in step with PlanResult in both directions. The model's
 * text, codes and working codes flow into the text box and the two code labels through signals,
 * and the user's typing flows back into the model. The reduction group sits hidden in the same
 * frame as the text box; showReduction shortens the box to make room for it. A plan run first
 * calls beginPlanRun and later reduceNewPlan, which reduces only while the group is shown.
 */
#include "app/panels/result_area.h"

#include "app/models/draw_state.h"
#include "app/models/plan_result.h"
#include "app/panels/reduction_panel.h"
#include "app/widgets/form_builder.h"
#include "app/widgets/message_sink.h"
#include "chat/clipboard.h"
#include "ui/colour.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace ql::app {

namespace {

// Both the Active and Inactive groups get the colour, so the box keeps it when the window loses
// focus; the Disabled group is left as it was.
void setPlanTextColour(QPlainTextEdit& planText, QPalette::ColorRole role, unsigned colour) {
    QPalette palette = planText.palette();
    palette.setColor(QPalette::Active, role, ui::qColour(colour));
    palette.setColor(QPalette::Inactive, role, ui::qColour(colour));
    planText.setPalette(palette);
}

} // namespace

ResultArea::ResultArea(PlanResult& plan, QWidget* parent) : QTabWidget(parent), m_plan(plan) {
    setObjectName(QStringLiteral("选择夹3"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("显结果"));
    addTab(page, QStringLiteral("显结果"));
    // Every later control is built inside the frame, which spans the page's 450 by 366 area at its
    // top left.
    const FormBuilder in(FormBuilder(page).frame("计划外形框", {0, 0, 450, 366}));
    // The code labels only show the plan's codes; the text box covers them.
    planCodesLabel = in.label("算出号标签", QStringLiteral("算出号标签   12359"), {4, 310, 200, 16});
    workingCodesLabel = in.label("算出号标签1", QString(), {208, 310, 120, 16});
    latestDrawTime = in.label("最新开奖时间标签", QString(), {4, 328, 250, 16});
    // The placeholder goes into the model before the box is built, so the box starts with the same
    // text as the model.
    if (plan.text().isEmpty())
        plan.setText(QStringLiteral("*")); // what `编辑框` holds before any plan
    planText = in.textBox("编辑框", plan.text(), {2, 2, 446, kPlanTextHeight});
    reduction = new ReductionPanel(in.parent());
    // The group starts just under the shortened box: 2 + 223 + 2 = 227, and with a height of 135
    // it ends at 362, inside the frame's 366.
    reduction->setGeometry(2, 2 + kPlanTextHeightWithBets + 2, 446, 135);
    // Hidden until showReduction(true), so the box starts at its full height of 360.
    reduction->setVisible(false);

    connect(&plan, &PlanResult::textChanged, this, &ResultArea::showPlanText);
    connect(&plan, &PlanResult::codesChanged, planCodesLabel, &QLabel::setText);
    connect(&plan, &PlanResult::workingCodesChanged, workingCodesLabel, &QLabel::setText);
    // The user types into `编辑框`: that is the plan text from then on.
    connect(planText, &QPlainTextEdit::textChanged, this,
            [this] { m_plan.setText(planText->toPlainText()); });
}

// The check breaks the echo of a user's own edit. The edit sets the model's text, and if the model
// passes it back here, the text is already equal, so the box and its cursor are left alone.
// Without the check, setPlainText would reset the cursor and emit textChanged, which writes the
// text back into the model.
void ResultArea::showPlanText(const QString& text) {
    if (planText->toPlainText() != text)
        planText->setPlainText(text);
}

void ResultArea::showReduction(bool shown) {
    m_reductionShown = shown;
    planText->resize(planText->width(), shown ? kPlanTextHeightWithBets : kPlanTextHeight);
    reduction->setVisible(shown);
}

void ResultArea::showLatestDrawTime(const DrawState& state) {
    latestDrawTime->setText(ui::qt(state.latestTime));
    // repaint draws the label at once instead of waiting for the event loop.
    latestDrawTime->repaint();
}

void ResultArea::showPlanColours(unsigned text, unsigned background) {
    setPlanTextColour(*planText, QPalette::Text, text);
    setPlanTextColour(*planText, QPalette::Base, background);
}

void ResultArea::beginPlanRun() {
    setCurrentIndex(0);
    // The old bets go before the run, so the box never shows bets for codes that are being
    // replaced.
    reduction->clearOutput();
}

void ResultArea::reduceNewPlan(MessageSink& messages) {
    // When the group is hidden, nothing is reduced; beginPlanRun has already emptied the box.
    if (m_reductionShown)
        reduction->reinitialise(messages);
}

void ResultArea::copyPlanText(Clipboard& clipboard, MessageSink& messages) const {
    clipboard.setText(ui::fromDisplayText(m_plan.text()));
    messages.show(kPlanCopiedMessage);
}

} // namespace ql::app
