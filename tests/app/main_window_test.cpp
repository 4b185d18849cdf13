/*
 * Checks the main and start windows as freshly built, before any controller touches them. Every
 * named control can be looked up, the timers start stopped, and sizes, default texts and the
 * record grid's headers and widths match. A wrong name or type in a lookup ends the process with a
 * message naming the control and the window. The plan-kind radios follow planKinds() in order,
 * name, caption and tab. Each test builds its own const window and reads it through
 * control<T>(name), which the death test shows checks both name and type.
 */
#include "app/pages/formula_page.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "plans/plan_kind.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

TEST(MainWindow, HoldsEveryNamedControl) {
    const MainWindow window;
    const char* names[] = {
        // draw panel
        "开奖图片框",
        "后期标签",
        "计时标签",
        "选择的彩种标签",
        "期号标签",
        "开奖期标签",
        "标1",
        "标2",
        "标3",
        "标4",
        "标5",
        "标签4",
        "时间标签",
        "标签1",
        "下期时间标签",
        // result area and value labels
        "选择夹3",
        "计划外形框",
        "编辑框",
        "分组框5",
        "缩水号码编辑框",
        "分组框6",
        "选0",
        "选1",
        "选2",
        "选3",
        "选4",
        "选5",
        "选6",
        "选7",
        "选8",
        "选9",
        "分组框9",
        "单选择框",
        "双选择框",
        "分组框8",
        "豹子选择框",
        "组三选择框",
        "组六选择框",
        "重新初始号码超级链接框3",
        "超级链接框3",
        "开始缩水号码超级链接框2",
        "标签134",
        "缩水后数标签",
        "算出号标签",
        "算出号标签1",
        "最新开奖时间标签",
        // function and advert strips
        "功能外形框",
        "显示单式号码",
        "超级链接框7",
        "按钮4",
        "开始计划按钮",
        "广告外形框",
        "图12",
        "图13",
        "图14",
        "图15",
        "超q12",
        "超q13",
        "超q14",
        "超q15",
        // pages
        "高级选择夹1",
        "表格",
        "彩种选择夹",
        "标签9",
        "记数标签",
        "换QQ接口超级链接框",
        "手动刷新记录超级链接框",
        "显示标签",
        "计划种类选择夹",
        "单选框定位计划",
        "单选框二星计划",
        "单选框三星计划",
        "单选框四星计划",
        "单选框五星计划",
        "单选框五星毒胆",
        "单选框定位杀胆",
        "单选框二星杀胆",
        "单选框三星杀胆",
        "单选框四星杀胆",
        "单选框五星杀胆",
        "龙虎单选框",
        "单选框单双计划",
        "单选框大小计划",
        "分组框4",
        "找验证开始组合框",
        "期数编辑框",
        "码数编辑框",
        "计划公式编辑框",
        "准确率编辑框",
        "计划类型组合框",
        "公式类标签",
        "保存参数编辑框",
        "搜索公式列表框",
        "找公式编辑框",
        "限公式数选择框",
        "限公式编辑框",
        "搜索新公式超级链接框",
        "搜索新公式超级链接框1",
        "标签5",
        "单选框1",
        "单选框2",
        "单选框3",
        "单选框4",
        "单选框5",
        "单选框6",
        "单选框7",
        "单选框8",
        "单选框9",
        "单选框10",
        "标签6",
        "遗漏分析期数编辑框",
        "分析表格",
        "走势图表格",
        "外形框4",
        "画板1",
        "个位60期走势图",
        "后二99期走势图",
        "后三99期走势图",
        "后四99期走势图",
        "五星99期走势图",
        "分组框10",
        "发布前缀编辑框",
        "对编辑框",
        "错编辑框",
        "未编辑框",
        "颜色选择器1",
        "颜色选择器2",
        "备注编辑框",
        "外形框3",
        "限显示条数选择框",
        "显示条数编辑框",
        "显示计划统计信息",
        "不显示开奖提示小窗口",
        "标签12",
        "时间间隔标签",
        "校准时间超级链接框1",
        "分组框11",
        "列表框",
        "领积分1",
        "标签128",
        "图片样式发送",
        "开始启动自动发送",
        "测试发送计划",
        "标签132",
        "标签131",
        "标签59",
        "标签2",
        "超级链接",
        // timers
        "开奖时钟",
        "计时时钟",
        "动画计时时钟",
    };
    // control<QObject> accepts a control of any type, so this loop checks only that each name
    // exists, not what it is.
    for (const char* name : names)
        EXPECT_NE(window.control<QObject>(name), nullptr) << name;
    // The three timers exist, but none runs on a newly built window.
    for (const char* name : {"开奖时钟", "计时时钟", "动画计时时钟"})
        EXPECT_FALSE(window.control<QTimer>(name)->isActive()) << name;
}

TEST(MainWindow, SizeDefaultsAndGridHeaders) {
    const MainWindow window;
    EXPECT_EQ(window.width(), 890);
    EXPECT_EQ(window.height(), 594);
    // These are the window's own defaults; the plan-kind test shows a loaded seed changing 期数编辑框
    // to 2.
    EXPECT_EQ(window.control<QLineEdit>("期数编辑框")->text(), "4");
    EXPECT_EQ(window.control<QLineEdit>("计划公式编辑框")->text(), "ABCDE");
    EXPECT_EQ(window.control<QLineEdit>("保存参数编辑框")->text(), "定位计划");
    EXPECT_EQ(window.control<QLabel>("标签59")->text(), "2.9.5");

    const auto* records = window.control<QTableView>("表格");
    ASSERT_EQ(records->model()->columnCount(), 10);
    // Entries 0 and 9 are never read, because the loop below covers only columns 1 to 8 and the
    // other two are hidden.
    const int widths[] = {0, 102, 44, 30, 30, 30, 20, 60, 38, 0};
    // The leading space in " 和" is part of the expected header text.
    const char* headers[] = {"",    "开奖期号", "开奖号", "单双", "后三",
                             " 和", "跨",       "计划",   "验证", "开奖时间"};
    for (int column = 1; column < 9; ++column) {
        EXPECT_EQ(records->model()->headerData(column, Qt::Horizontal).toString(),
                  QString::fromUtf8(headers[column]));
        EXPECT_EQ(records->columnWidth(column), widths[column]);
    }
    EXPECT_TRUE(records->isColumnHidden(0));
    EXPECT_TRUE(records->isColumnHidden(9));
    // 14 rows and 11 columns are the sizes of the analysis and trend grids on a new window.
    EXPECT_EQ(window.control<QTableWidget>("分析表格")->rowCount(), 14);
    EXPECT_EQ(window.control<QTableWidget>("走势图表格")->columnCount(), 11);
}

TEST(MainWindow, AMisspeltOrMistypedControlNameFailsLoudlyAtTheLookUp) {
    // The threadsafe style re-executes the test binary for each death statement rather than
    // forking the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const MainWindow window;
    // A name with no control and a name whose control has another type both abort with a message
    // quoting the name and the window's object name 主窗口. The second message also gives the actual
    // type.
    EXPECT_DEATH(window.control<QLabel>("表格X"), "no control \"表格X\" of type QLabel in \"主窗口\"");
    EXPECT_DEATH(window.control<QLabel>("表格"),
                 "control \"表格\" in \"主窗口\" is a QTableView, not a QLabel");
}

TEST(MainWindow, TheKindRadiosFollowThePlanKindTable) {
    const MainWindow window;
    const auto kinds = planKinds();
    // Radios and plan kinds are paired by index, so an added kind needs its radio at the same
    // position.
    ASSERT_EQ(window.formulaPage->kindRadios.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const QRadioButton* radio = window.formulaPage->kindRadios[i].radio;
        EXPECT_EQ(radio->objectName().toStdString(), kinds[i].radioName);
        EXPECT_EQ(radio->text().toStdString(), kinds[i].caption);
        // Each radio sits on the tab of its page.
        EXPECT_EQ(radio->parentWidget()->objectName().toStdString(), planPageCaption(kinds[i].page));
    }
}

TEST(StartWindow, ControlsAndDefaults) {
    const StartWindow window;
    EXPECT_EQ(window.width(), 250);
    EXPECT_EQ(window.height(), 372);
    EXPECT_EQ(window.control<QLabel>("标签1")->text(), "   青鸾数策2.9.5");
    EXPECT_EQ(window.control<QLabel>("开始状态标签")->text(), "程序启动中...");
    // 退出程序 is enabled from the start, while the login button and 图片框9 are not.
    EXPECT_FALSE(window.control<QWidget>("免费登陆开始使用")->isEnabled());
    EXPECT_FALSE(window.control<QWidget>("图片框9")->isEnabled());
    EXPECT_TRUE(window.control<QWidget>("退出程序")->isEnabled());
    // For 超级链接9 and 标签3, only existence is checked.
    EXPECT_NE(window.control<QObject>("超级链接9"), nullptr);
    EXPECT_NE(window.control<QObject>("标签3"), nullptr);
}

} // namespace
} // namespace ql::app
