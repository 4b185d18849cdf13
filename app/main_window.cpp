/*
 * Lays out the main window's widgets at fixed positions and connects no behaviour. The constructor
 * fixes the size, then fills the left column (draw panel, result area, the two bottom strips) and
 * the right-hand page control, in that order. Each builder receives a FormBuilder bound to the
 * window and derives child builders with in() to place widgets inside a frame, tab page or group
 * box, so the rectangles below are relative to that container. The page control's six tabs are
 * created empty here and filled by the page builders in main_window_pages.cpp.
 */
#include "app/main_window.h"

#include "app/form_builder.h"

#include <QFont>
#include <QTabBar>

namespace ql::app {

MainWindow::MainWindow(QWidget* parent) : NamedWindow(parent) {
    setObjectName(QStringLiteral("主窗口"));
    // A fixed size keeps the absolute rectangles below from being stretched or cut off when the
    // window would otherwise be resized.
    setFixedSize(kMainWindowWidth, kMainWindowHeight);
    const FormBuilder form(this);
    buildDrawPanel(form);
    buildResultArea(form);
    buildStrips(form);
    buildPages(form);
    // The three clocks are only created and named here; nothing in this file sets their intervals
    // or starts them.
    form.timer("开奖时钟");
    form.timer("计时时钟");
    form.timer("动画计时时钟");
}

void MainWindow::buildDrawPanel(const FormBuilder& form) {
    QFrame* panel = form.frame("开奖图片框", {8, 8, 454, 128});
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    const FormBuilder in = form.in(panel);
    in.label("后期标签", QStringLiteral("下期开奖检测计时"), {10, 6, 130, 20});
    QLabel* countdown = in.label("计时标签", QStringLiteral("123:25"), {10, 28, 130, 40});
    countdown->setFont(sizedFont(countdown, 20, true));
    countdown->setStyleSheet(QStringLiteral("color: #c00000;"));
    in.label("选择的彩种标签", QStringLiteral("重庆时时彩"), {150, 6, 100, 20});
    in.label("期号标签", QString(), {250, 6, 110, 20});
    in.label("开奖期标签", QStringLiteral("开奖结果"), {370, 6, 70, 20});
    const char* digitNames[] = {"标1", "标2", "标3", "标4", "标5"};
    for (int i = 0; i < 5; ++i) {
        // Five digit boxes 52 pixels wide step 58 apart from x = 150: the fifth starts at 150 + 4
        // × 58 = 382 and ends at 434, inside the panel's 454-pixel width.
        QLabel* digit = in.label(digitNames[i], QStringLiteral("0"), {150 + i * 58, 28, 52, 52});
        digit->setAlignment(Qt::AlignCenter);
        digit->setFont(sizedFont(digit, 26, true));
        // A corner radius of half the 52-pixel side draws each digit box as a circle.
        digit->setStyleSheet(QStringLiteral("color: white; background: #c0392b; border-radius: 26px;"));
    }
    in.label("标签4", QStringLiteral("现在时间："), {10, 84, 70, 18});
    in.label("时间标签", QString(), {80, 84, 200, 18});
    in.label("标签1", QStringLiteral("下期时间："), {10, 104, 70, 18});
    in.label("下期时间标签", QStringLiteral("--2016年"), {80, 104, 200, 18});
}

void MainWindow::buildResultArea(const FormBuilder& form) {
    QTabWidget* results = form.tabs("选择夹3", {8, 140, 456, 396});
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("显结果"));
    results->addTab(page, QStringLiteral("显结果"));
    const FormBuilder onPage = form.in(page);
    QFrame* planFrame = onPage.frame("计划外形框", {0, 0, 450, 340});
    // planFrame is already a child of the tab page, so a builder bound straight to it puts the
    // text box, the reduction group and the bottom labels inside the frame.
    const FormBuilder in = form.in(planFrame);
    in.textBox("编辑框", QStringLiteral("*"), {4, 4, 250, 300});

    QGroupBox* reduction = in.group("分组框5", QStringLiteral("单式计划号码缩水"), {258, 0, 188, 304});
    const FormBuilder r = form.in(reduction);
    r.edit("缩水号码编辑框", QString(), {6, 20, 176, 22});
    QGroupBox* digits = r.group("分组框6", QStringLiteral("保留组选计划号"), {6, 46, 176, 70});
    const FormBuilder d = form.in(digits);
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = "选" + QByteArray::number(i);
        // Ten digit boxes in two rows of five: digit 7 lands in column 7 % 5 = 2, row 7 / 5 = 1,
        // at x = 6 + 2 × 34 = 74, y = 18 + 24 = 42, and is named 选 followed by 7.
        d.checkBox(name.constData(), QString::number(i), {6 + (i % 5) * 34, 18 + (i / 5) * 24, 32, 20});
    }
    QGroupBox* parity = r.group("分组框9", QStringLiteral("号码单双"), {6, 120, 176, 44});
    // Both radio buttons get the same group box as parent, so Qt's auto-exclusive radio buttons
    // let only one of the two be checked.
    form.in(parity).radio("单选择框", QStringLiteral("单"), {10, 18, 60, 20});
    form.in(parity).radio("双选择框", QStringLiteral("双"), {80, 18, 60, 20});
    QGroupBox* kinds = r.group("分组框8", QStringLiteral("号码类型"), {6, 168, 176, 44});
    form.in(kinds).checkBox("豹子选择框", QStringLiteral("豹子"), {6, 18, 54, 20});
    form.in(kinds).checkBox("组三选择框", QStringLiteral("组三"), {62, 18, 54, 20});
    form.in(kinds).checkBox("组六选择框", QStringLiteral("组六"), {118, 18, 54, 20});
    r.link("重新初始号码超级链接框3", QStringLiteral("重新初始号码"), {6, 218, 84, 18});
    r.link("超级链接框3", QStringLiteral("复制当前号码"), {96, 218, 84, 18});
    r.link("开始缩水号码超级链接框2", QStringLiteral("开始缩水号码"), {6, 242, 84, 18});
    r.label("标签134", QStringLiteral("注数"), {96, 242, 30, 18});
    r.label("缩水后数标签", QStringLiteral("120"), {128, 242, 54, 18});

    in.label("算出号标签", QStringLiteral("算出号标签   12359"), {4, 308, 200, 16});
    in.label("算出号标签1", QString(), {208, 308, 120, 16});
    in.label("最新开奖时间标签", QString(), {4, 324, 250, 16});
}

void MainWindow::buildStrips(const FormBuilder& form) {
    QFrame* functions = form.frame("功能外形框", {8, 518, 454, 40});
    const FormBuilder f = form.in(functions);
    f.checkBox("显示单式号码", QStringLiteral("显示单式号码"), {4, 10, 100, 20});
    f.link("超级链接框7", QStringLiteral("进入推荐购彩平台"), {108, 12, 110, 18});
    f.button("按钮4", QStringLiteral("一键复制计划内容"), {222, 6, 112, 28});
    f.button("开始计划按钮", QStringLiteral("开始计划号码"), {338, 6, 112, 28});

    QFrame* adverts = form.frame("广告外形框", {472, 518, 408, 40});
    const FormBuilder a = form.in(adverts);
    const char* pictures[] = {"图12", "图13", "图14", "图15"};
    const char* links[] = {"超q12", "超q13", "超q14", "超q15"};
    for (int i = 0; i < 4; ++i) {
        // Four pictures 100 pixels wide step 102 apart, so the 408-pixel strip holds them with a
        // 2-pixel gap after each.
        QLabel* picture = a.label(pictures[i], QString(), {i * 102, 0, 100, 40});
        // Scaled contents stretch whatever pixmap is set to the full 100 × 40 box.
        picture->setScaledContents(true);
        picture->setFrameShape(QFrame::Box);
        // Each picture gets a link of the same size as its child, stacked on top of it and hidden
        // here, so only the picture shows until the link is made visible.
        LinkLabel* link = form.in(picture).link(links[i], QString(), {0, 0, 100, 40});
        link->setVisible(false);
    }
}

void MainWindow::buildPages(const FormBuilder& form) {
    QTabWidget* pages = form.tabs("高级选择夹1", {470, 6, 410, 506});
    const char* titles[] = {"开奖", "公式", "分析", "走势", "设置", "关于"};
    // The pages are created and added first so all six tabs exist in order before any builder
    // fills one; built[i] belongs to titles[i], so reordering the titles means reordering the
    // calls below as well.
    QWidget* built[6];
    for (int i = 0; i < 6; ++i) {
        built[i] = new QWidget;
        // Each page's object name is its tab title with 页 appended.
        built[i]->setObjectName(QString::fromUtf8(titles[i]) + QStringLiteral("页"));
        pages->addTab(built[i], QString::fromUtf8(titles[i]));
    }
    buildDrawPage(built[0]);
    buildFormulaPage(built[1]);
    buildAnalysisPage(built[2]);
    buildTrendPage(built[3]);
    buildSettingsPage(built[4]);
    buildAboutPage(built[5]);
}

} // namespace ql::app
