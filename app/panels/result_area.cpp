#include "app/panels/result_area.h"

#include "app/panels/reduction_panel.h"
#include "app/widgets/form_builder.h"

namespace ql::app {

ResultArea::ResultArea(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("选择夹3"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("显结果"));
    addTab(page, QStringLiteral("显结果"));
    const FormBuilder in(FormBuilder(page).frame("计划外形框", {0, 0, 450, 340}));
    planText = in.textBox("编辑框", QStringLiteral("*"), {4, 4, 250, 300});
    reduction = new ReductionPanel(in.parent());
    reduction->setGeometry(258, 0, 188, 304);
    codes = in.label("算出号标签", QStringLiteral("算出号标签   12359"), {4, 308, 200, 16});
    codes1 = in.label("算出号标签1", QString(), {208, 308, 120, 16});
    latestDrawTime = in.label("最新开奖时间标签", QString(), {4, 324, 250, 16});
}

} // namespace ql::app
