// The six pages of the main window's page control.

#include "app/form_builder.h"
#include "app/main_window.h"
#include "app/text_lines.h"
#include "plans/plan_text.h"

#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QTabBar>

namespace ql::app {

namespace {

// Sets the column count from the header list, whatever count the grid was created with; widths go
// to columns 0, 1, … for as many as are given, and columns past the widths list keep their default
// width.
void setHeaders(QTableWidget* grid, const QStringList& headers, const QList<int>& widths) {
    grid->setColumnCount(static_cast<int>(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        grid->setColumnWidth(i, widths[i]);
}

} // namespace

void MainWindow::buildDrawPage(QWidget* page) {
    const FormBuilder form(page);
    // The lottery tab bar is made directly with the page as parent rather than through the
    // builder, so it is named and placed by hand.
    QTabBar* lotteries = new QTabBar(page);
    lotteries->setObjectName(QStringLiteral("彩种选择夹"));
    lotteries->setGeometry(4, 4, 396, 26);
    for (const char* name : {"重庆时时彩", "河内五分彩", "河内一分彩", "QQ分分彩", "腾讯分分彩"})
        lotteries->addTab(QString::fromUtf8(name));
    // With expanding off, each tab keeps the width of its text instead of the five stretching to
    // share the 396-pixel bar.
    lotteries->setExpanding(false);
    lotteries->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));

    // The record grid: column 0 and 9 are hidden, data rows follow the header newest first.
    QTableWidget* records = form.grid("表格", 10, {4, 32, 396, 410});
    // The zero widths match the two columns hidden below; the eight visible widths add up to 354,
    // within the grid's 396 pixels.
    setHeaders(records,
               {QString(), QStringLiteral("开奖期号"), QStringLiteral("开奖号"), QStringLiteral("单双"),
                QStringLiteral("后三"), QStringLiteral(" 和"), QStringLiteral("跨"), QStringLiteral("计划"),
                QStringLiteral("验证"), QStringLiteral("开奖时间")},
               {0, 102, 44, 30, 30, 30, 20, 60, 38, 0});
    // Hiding rather than removing columns 0 and 9 keeps them holding data while the column indexes
    // still match the header list.
    records->setColumnHidden(0, true);
    records->setColumnHidden(9, true);
    // The loading label sits over the middle of the grid and starts hidden.
    QLabel* loading =
        form.label("显示标签", QStringLiteral("青鸾数策正在读入开奖记录中  [ --- ]"), {4, 200, 396, 24});
    loading->setAlignment(Qt::AlignCenter);
    loading->setVisible(false);

    form.label("标签9", QStringLiteral("记录数："), {4, 450, 50, 20});
    form.label("记数标签", QStringLiteral("0"), {54, 450, 50, 20});
    form.link("换QQ接口超级链接框", QStringLiteral("更换QQ和腾讯接口  2"), {110, 450, 140, 20});
    form.link("手动刷新记录超级链接框", QStringLiteral("手动刷新记录"), {270, 450, 100, 20});
}

void MainWindow::buildFormulaPage(QWidget* page) {
    const FormBuilder form(page);
    QTabWidget* kinds = form.tabs("计划种类选择夹", {4, 4, 396, 64});
    struct Radio {
        const char* name;
        const char* caption;
    };
    // Each entry is a tab title and its radio buttons in left-to-right order, each radio given as
    // object name and shown caption.
    const std::vector<std::pair<const char*, std::vector<Radio>>> kindPages = {
        {"定胆计划",
         {{"单选框定位计划", "定位"},
          {"单选框二星计划", "二星"},
          {"单选框三星计划", "三星"},
          {"单选框四星计划", "四星"},
          {"单选框五星计划", "五星"},
          {"单选框五星毒胆", "毒胆"}}},
        {"杀胆计划",
         {{"单选框定位杀胆", "定位杀胆"},
          {"单选框二星杀胆", "二星杀胆"},
          {"单选框三星杀胆", "三星杀胆"},
          {"单选框四星杀胆", "四星杀胆"},
          {"单选框五星杀胆", "五星杀胆"}}},
        {"其它计划",
         {{"龙虎单选框", "龙虎计划"}, {"单选框单双计划", "单双计划"}, {"单选框大小计划", "大小计划"}}},
    };
    for (const auto& [title, radios] : kindPages) {
        auto* kindPage = new QWidget;
        kindPage->setObjectName(QString::fromUtf8(title));
        kinds->addTab(kindPage, QString::fromUtf8(title));
        // Each kind page gets its own builder, so its radios share that page as parent and are
        // mutually exclusive only within one tab, not across the three.
        const FormBuilder onPage(kindPage);
        // The x position starts afresh on every kind page.
        int x = 4;
        for (const Radio& radio : radios) {
            // Width grows with the caption: 14 pixels per character plus 24, so a two-character
            // caption such as 定位 is 2 × 14 + 24 = 52 wide and the next radio starts 52 + 2 = 54
            // further right.
            const int width = QString::fromUtf8(radio.caption).size() * 14 + 24;
            onPage.radio(radio.name, QString::fromUtf8(radio.caption), {x, 6, width, 22});
            x += width + 2;
        }
    }

    QGroupBox* settings = form.group("分组框4", QStringLiteral("计划设定"), {4, 72, 396, 128});
    const FormBuilder s(settings);
    s.label("开始期号标签", QStringLiteral("开始期号："), {8, 22, 64, 20});
    s.combo("找验证开始组合框",
            {QStringLiteral("最近20期"), QStringLiteral("最近40期"), QStringLiteral("最近60期"),
             QStringLiteral("最近100期")},
            {72, 20, 120, 22});
    s.label("期数标签", QStringLiteral("期数："), {200, 22, 40, 20});
    // 期数 is a whole number from 1 up wherever it is used.
    s.edit("期数编辑框", QStringLiteral("4"), {240, 20, 40, 22})
        ->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]{0,5}")), page));
    s.label("码数标签", QStringLiteral("码数："), {290, 22, 40, 20});
    s.edit("码数编辑框", QStringLiteral("5"), {330, 20, 40, 22});
    s.label("使用公式标签", QStringLiteral("使用公式："), {8, 48, 64, 20});
    s.edit("计划公式编辑框", QStringLiteral("ABCDE"), {72, 46, 200, 22});
    s.label("准确率标签", QStringLiteral("准确率："), {280, 48, 50, 20});
    s.edit("准确率编辑框", QStringLiteral("90"), {330, 46, 40, 22});
    s.label("百分号标签", QStringLiteral("%"), {372, 48, 14, 20});
    s.label("计划位置标签", QStringLiteral("计划位置："), {8, 74, 64, 20});
    s.combo("计划类型组合框",
            {QStringLiteral("个位"), QStringLiteral("十位"), QStringLiteral("百位"), QStringLiteral("千位")},
            {72, 72, 120, 22});
    s.label("计划类型标签", QStringLiteral("计划类型："), {200, 74, 64, 20});
    s.label("公式类标签", QString(), {264, 74, 120, 20});
    s.edit("保存参数编辑框", QStringLiteral("定位计划"), {72, 98, 120, 22});

    QTableWidget* formulas = form.grid("搜索公式列表框", 8, {4, 204, 396, 240});
    setHeaders(formulas,
               {QStringLiteral("公式[双击使用]"), QStringLiteral("准确率"), QStringLiteral("下期计划"),
                QStringLiteral("已开"), QStringLiteral("最大连对"), QStringLiteral("当前连对"),
                QStringLiteral("最大连错"), QStringLiteral("当前连错")},
               {100, 48, 60, 36, 60, 60, 60, 60});

    form.edit("找公式编辑框", QString(), {4, 450, 110, 22});
    form.checkBox("限公式数选择框", QStringLiteral("限条数："), {118, 450, 72, 22});
    form.edit("限公式编辑框", QStringLiteral("20"), {190, 450, 36, 22});
    form.link("搜索新公式超级链接框", QStringLiteral("搜索新公式"), {236, 452, 70, 18});
    form.link("搜索新公式超级链接框1", QStringLiteral("管理收藏公式"), {314, 452, 80, 18});
}

void MainWindow::buildAnalysisPage(QWidget* page) {
    const FormBuilder form(page);
    form.label("标签5", QStringLiteral("下面的表格中，推荐值高的号码，下期出号的机率相对会更大。"),
               {4, 4, 396, 18});
    const char* names[] = {"单选框1", "单选框2", "单选框3", "单选框4", "单选框5",
                           "单选框6", "单选框7", "单选框8", "单选框9", "单选框10"};
    const char* captions[] = {"万位",     "千位",     "百位",     "十位",     "个位",
                              "五星分析", "后四分析", "后三分析", "后二分析", "后一分析"};
    for (int i = 0; i < 10; ++i)
        form.radio(names[i], QString::fromUtf8(captions[i]), {4 + (i % 5) * 78, 24 + (i / 5) * 22, 76, 20});
    form.label("标签6", QStringLiteral("分析期数："), {4, 70, 64, 20});
    form.edit("遗漏分析期数编辑框", QStringLiteral("100"), {70, 68, 50, 22});

    QTableWidget* analysis = form.grid("分析表格", 8, {4, 94, 396, 250});
    setHeaders(analysis,
               {QStringLiteral("号码"), QStringLiteral("已出"), QStringLiteral("最大\n连出"),
                QStringLiteral("最大遗漏"), QStringLiteral("现遗漏"), QStringLiteral("上次遗漏"),
                QStringLiteral("平均遗漏"), QStringLiteral("推荐值")},
               {30, 30, 52, 52, 46, 52, 52, 40});
    // Fourteen rows: digits 0 to 9, then 大, 小, 单 and 双; only column 0 is filled here, with centred
    // labels, and the other columns start empty.
    analysis->setRowCount(14);
    const char* labels[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "大", "小", "单", "双"};
    for (int row = 0; row < 14; ++row) {
        auto* item = new QTableWidgetItem(QString::fromUtf8(labels[row]));
        item->setTextAlignment(Qt::AlignCenter);
        analysis->setItem(row, 0, item);
    }

    // The trend grid's eleven columns are an issue number followed by the digits 0 to 9.
    QTableWidget* trend = form.grid("走势图表格", 11, {4, 348, 396, 126});
    QStringList trendHeaders{QStringLiteral("期号")};
    QList<int> trendWidths{40};
    // Widths come out as 40 + 10 × 34 = 380, inside the grid's 396 pixels.
    for (int d = 0; d < 10; ++d) {
        trendHeaders << QString::number(d);
        trendWidths << 34;
    }
    setHeaders(trend, trendHeaders, trendWidths);
}

void MainWindow::buildTrendPage(QWidget* page) {
    const FormBuilder form(page);
    QFrame* holder = form.frame("外形框4", {4, 4, 350, 332});
    QLabel* canvas = form.in(holder).label("画板1", QString(), {2, 2, 346, 328});
    // The black label serves as the drawing surface inside its frame.
    canvas->setStyleSheet(QStringLiteral("background: black;"));
    const char* buttons[] = {"个位60期走势图", "后二99期走势图", "后三99期走势图", "后四99期走势图",
                             "五星99期走势图"};
    // Buttons run three to a row, 130 apart: the fifth (index 4) goes to x = 4 + 130 = 134, y =
    // 344 + 34 = 378; each button's object name is also its caption.
    for (int i = 0; i < 5; ++i)
        form.button(buttons[i], QString::fromUtf8(buttons[i]),
                    {4 + (i % 3) * 130, 344 + (i / 3) * 34, 126, 28});
}

void MainWindow::buildSettingsPage(QWidget* page) {
    const FormBuilder form(page);
    QGroupBox* publish = form.group("分组框10", QStringLiteral("发布个性化设置"), {4, 4, 396, 200});
    const FormBuilder p(publish);
    p.label("发布签名标签", QStringLiteral("发布签名："), {8, 22, 64, 20});
    p.edit("发布前缀编辑框", QStringLiteral("青鸾"), {72, 20, 100, 22});
    p.label("正确提示标签", QStringLiteral("正确提示："), {190, 22, 64, 20});
    p.edit("对编辑框", QStringLiteral("对"), {254, 20, 60, 22});
    p.label("错误提示标签", QStringLiteral("错误提示："), {8, 48, 64, 20});
    p.edit("错编辑框", QStringLiteral("错"), {72, 46, 100, 22});
    p.label("未开提示标签", QStringLiteral("未开提示："), {190, 48, 64, 20});
    p.edit("未编辑框", QStringLiteral("准备..."), {254, 46, 60, 22});
    p.label("字体颜色标签", QStringLiteral("字体颜色："), {8, 74, 64, 20});
    // Both colour buttons start with no caption.
    p.button("颜色选择器1", QString(), {72, 72, 40, 22});
    p.label("背景颜色标签", QStringLiteral("背景颜色："), {190, 74, 64, 20});
    p.button("颜色选择器2", QString(), {254, 72, 40, 22});
    // The remark box starts from the default remark as toDisplayText turns it into display text.
    p.textBox("备注编辑框", toDisplayText(defaultRemark()), {8, 100, 380, 44});
    QFrame* box = p.frame("外形框3", {8, 148, 380, 48});
    const FormBuilder b(box);
    b.checkBox("限显示条数选择框", QStringLiteral("限显示条数："), {0, 0, 96, 22});
    b.edit("显示条数编辑框", QStringLiteral("10"), {96, 0, 36, 22});
    b.checkBox("显示计划统计信息", QStringLiteral("显示统计信息"), {140, 0, 100, 22});
    b.checkBox("不显示开奖提示小窗口", QStringLiteral("不显示开奖提示"), {250, 0, 120, 22});
    b.label("标签12", QStringLiteral("网络时间与电脑时间间隔："), {0, 26, 150, 20});
    b.label("时间间隔标签", QString(), {150, 26, 90, 20});
    b.link("校准时间超级链接框1", QStringLiteral("校准程序网络时间"), {250, 26, 120, 20});

    QGroupBox* chat = form.group("分组框11", QStringLiteral("QQ群发设置"), {4, 208, 396, 268});
    const FormBuilder c(chat);
    // A one-column grid with its header hidden and its last section stretched, so the single
    // column fills the box's width.
    QTableWidget* windows = c.grid("列表框", 1, {8, 20, 180, 240});
    windows->horizontalHeader()->setVisible(false);
    windows->horizontalHeader()->setStretchLastSection(true);
    c.link("领积分1", QStringLiteral("刷新QQ会话列表"), {196, 20, 100, 18});
    QLabel* instructions = c.label(
        "标签128",
        QStringLiteral(
            "QQ群发使用说明：\n1.打开要发送的QQ聊天窗口。\n2.聊天窗口不可以合并，每个窗口需独立。\n"
            "3.QQ聊天发送消息方式设为：按Enter键发送消息\n4.软件内刷新可发送的QQ会话窗口并选择接收窗口。\n"
            "5.测试发送计划成功的话，可启动：开始启动自动发送"),
        {196, 42, 192, 150});
    // Word wrap with top-left alignment lets the six numbered instructions flow down the 192 × 150
    // label.
    instructions->setWordWrap(true);
    instructions->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    c.checkBox("图片样式发送", QStringLiteral("图片样式发送"), {196, 196, 100, 20});
    c.checkBox("开始启动自动发送", QStringLiteral("启动发送"), {300, 196, 90, 20});
    c.button("测试发送计划", QStringLiteral("测试发送计划"), {196, 222, 110, 28});
}

void MainWindow::buildAboutPage(QWidget* page) {
    const FormBuilder form(page);
    QLabel* name = form.label("标签132", QStringLiteral("青鸾数策"), {20, 16, 200, 30});
    name->setFont(sizedFont(name, 16, true));
    form.label("标签131", QStringLiteral("版本号："), {20, 52, 60, 20});
    // The version label shows kVersionText from the main window's header.
    form.label("标签59", QString::fromUtf8(kVersionText), {80, 52, 60, 20});
    QLabel* notice = form.label(
        "标签2",
        QStringLiteral(
            "说明：\n\n    \n\n    这个世界上，没有稳赚的计划，请不要经易相信任何人。\n\n    "
            "请合理使用软件，适当游戏，"
            "请勿沉迷。\n\n    软件客服QQ：55501234\n\n    提供临时会话功能，有事请直接说，不要问“在吗？”，"
            "“可以问你一个问题吗？”等等无关内容，有事请直接说，客服也很忙，也还有其它的事在做，有事直接说，"
            "需要回复时客服会回复。"),
        {20, 80, 370, 340});
    // Word wrap with top-left alignment lets the long notice flow inside its 370 × 340 box.
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    form.link("超级链接", QStringLiteral("咨询、软件升级，点这里直接联系客服QQ"), {20, 430, 300, 20});
}

} // namespace ql::app
