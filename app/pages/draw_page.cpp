#include "app/pages/draw_page.h"

#include "app/models/record_grid_model.h"
#include "app/widgets/form_builder.h"
#include "draw/lottery_kind.h"
#include "ui/qt_text.h"

#include <QTabBar>

namespace ql::app {

DrawPage::DrawPage(RecordGridModel& history, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("开奖页"));
    const FormBuilder form(this);
    lotteryTabs = new QTabBar(this);
    lotteryTabs->setObjectName(QStringLiteral("彩种选择夹"));
    lotteryTabs->setGeometry(4, 4, 396, 26);
    for (const LotteryKind& lottery : lotteryKinds())
        lotteryTabs->addTab(ui::qt(lottery.displayName));
    lotteryTabs->setExpanding(false);
    lotteryTabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));

    // Columns 0 and 9 are hidden; data rows follow the header newest first.
    recordGrid = form.view("表格", &history, {0, 102, 44, 30, 30, 30, 20, 60, 38, 0}, {4, 32, 396, 410});
    recordGrid->setColumnHidden(RecordGridModel::Blank, true);
    recordGrid->setColumnHidden(RecordGridModel::Time, true);
    // Two lines: the issue going in, and why a load failed when it did.
    loading =
        form.label("显示标签", QStringLiteral("青鸾数策正在读入开奖记录中  [ --- ]"), {4, 190, 396, 44});
    loading->setWordWrap(true);
    loading->setAlignment(Qt::AlignCenter);
    loading->setVisible(false);

    form.label("标签9", QStringLiteral("记录数："), {4, 450, 50, 20});
    recordCount = form.label("记数标签", QStringLiteral("0"), {54, 450, 50, 20});
    switchSourceLink =
        form.link("换QQ接口超级链接框", QStringLiteral("更换QQ和腾讯接口  2"), {110, 450, 140, 20});
    refreshLink = form.link("手动刷新记录超级链接框", QStringLiteral("手动刷新记录"), {270, 450, 100, 20});
}

} // namespace ql::app
