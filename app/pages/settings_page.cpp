/*
 * Builds the 设置 page's controls at fixed positions with FormBuilder and sets their defaults. No
 * signals are connected here: every control is a public member for other code to read and connect.
 * The publication group nests a frame holding the display options and the clock calibration row.
 * The chat group holds the window list with a note laid over its viewport, the instructions, the
 * send options and a status line. The page creates and owns the picture canvas.
 */
#include "app/pages/settings_page.h"

#include "app/widgets/form_builder.h"
#include "chat/plan_sender.h"
#include "plans/plan_text.h"
#include "ui/image_canvas.h"
#include "ui/qt_text.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ql::app {

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("设置页"));
    const FormBuilder form(this);
    const FormBuilder p(form.group("分组框10", QStringLiteral("发布个性化设置"), {4, 4, 396, 200}));
    p.label("发布签名标签", QStringLiteral("发布签名："), {8, 22, 64, 20});
    prefix = p.edit("发布前缀编辑框", QStringLiteral("青鸾"), {72, 20, 100, 22});
    p.label("正确提示标签", QStringLiteral("正确提示："), {190, 22, 64, 20});
    hitWord = p.edit("对编辑框", QStringLiteral("对"), {254, 20, 60, 22});
    p.label("错误提示标签", QStringLiteral("错误提示："), {8, 48, 64, 20});
    missWord = p.edit("错编辑框", QStringLiteral("错"), {72, 46, 100, 22});
    p.label("未开提示标签", QStringLiteral("未开提示："), {190, 48, 64, 20});
    pendingWord = p.edit("未编辑框", QStringLiteral("准备..."), {254, 46, 60, 22});
    p.label("字体颜色标签", QStringLiteral("字体颜色："), {8, 74, 64, 20});
    textColour = p.colourPicker("颜色选择器1", kDefaultTextColour, {72, 72, 40, 22});
    p.label("背景颜色标签", QStringLiteral("背景颜色："), {190, 74, 64, 20});
    backgroundColour = p.colourPicker("颜色选择器2", kDefaultBackgroundColour, {254, 72, 40, 22});
    remark = p.textBox("备注编辑框", ui::toDisplayText(defaultRemark()), {8, 100, 380, 44});
    // Positions inside the frame are relative to the frame, which itself sits inside the
    // publication group.
    const FormBuilder b(p.frame("外形框3", {8, 148, 380, 48}));
    limitLines = b.checkBox("限显示条数选择框", QStringLiteral("限显示条数："), {0, 0, 96, 22});
    lineLimit = b.edit("显示条数编辑框", QStringLiteral("10"), {96, 0, 36, 22});
    showStatistics = b.checkBox("显示计划统计信息", QStringLiteral("显示统计信息"), {140, 0, 100, 22});
    noDrawPopup = b.checkBox("不显示开奖提示小窗口", QStringLiteral("不显示开奖提示"), {250, 0, 120, 22});
    b.label("标签12", QStringLiteral("网络时间与电脑时间间隔："), {0, 26, 150, 20});
    clockInterval = b.label("时间间隔标签", QString(), {150, 26, 90, 20});
    calibrateLink = b.link("校准时间超级链接框1", QStringLiteral("校准程序网络时间"), {250, 26, 120, 20});

    const FormBuilder c(form.group("分组框11", QStringLiteral("QQ群发设置"), {4, 208, 396, 268}));
    // One column with an empty header; the header is hidden and the column stretched to the list's
    // width, so each row shows just its entry.
    chatWindows = c.grid("列表框", {QString()}, {}, {8, 20, 180, 240});
    chatWindows->horizontalHeader()->setVisible(false);
    chatWindows->horizontalHeader()->setStretchLastSection(true);
    // The note is a child of the list's viewport and fills it through a layout with 4-pixel
    // margins, so it lies over the rows rather than beside them; it starts hidden.
    chatListNote = new QLabel(chatWindows->viewport());
    chatListNote->setObjectName(QStringLiteral("列表框说明"));
    chatListNote->setWordWrap(true);
    chatListNote->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    chatListNote->setTextInteractionFlags(Qt::TextSelectableByMouse); // the class and the file can be copied
    chatListNote->setStyleSheet(QStringLiteral("color: #606060;"));
    chatListNote->setFont(sizedFont(chatListNote, 8));
    auto* noteLayout = new QVBoxLayout(chatWindows->viewport());
    noteLayout->setContentsMargins(4, 4, 4, 4);
    noteLayout->addWidget(chatListNote);
    chatListNote->hide();
    refreshChatLink = c.link("领积分1", QStringLiteral("刷新QQ会话列表"), {196, 20, 100, 18});
    QLabel* instructions = c.label(
        "标签128",
        QStringLiteral(
            "QQ群发使用说明：\n1.打开要发送的QQ聊天窗口。\n2.聊天窗口不可以合并，每个窗口需独立。\n"
            "3.QQ聊天发送消息方式设为：按Enter键发送消息\n4.软件内刷新可发送的QQ会话窗口并选择接收窗口。\n"
            "5.测试发送计划成功的话，可启动：开始启动自动发送"),
        {196, 38, 192, 150});
    instructions->setWordWrap(true);
    instructions->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pictureSend = c.checkBox("图片样式发送", QStringLiteral("图片样式发送"), {196, 190, 100, 20});
    autoSend = c.checkBox("开始启动自动发送", QStringLiteral("启动发送"), {300, 190, 90, 20});
    testSend = c.button("测试发送计划", QStringLiteral("测试发送计划"), {196, 212, 110, 26});
    chatStatus = c.label("群发状态标签", QString(), {196, 240, 192, 26});
    chatStatus->setWordWrap(true);
    chatStatus->setFont(sizedFont(chatStatus, 8));
    chatStatus->setStyleSheet(QStringLiteral("color: #c00000;"));
    // Created kPictureWidth wide and 0 high; the page alone owns it through the unique_ptr.
    pictureCanvas = std::make_unique<ui::ImageCanvas>(kPictureWidth, 0);
}

// Defined here, where ImageCanvas is a complete type, because destroying the unique_ptr needs its
// full definition and the header only forward-declares it.
SettingsPage::~SettingsPage() = default;

} // namespace ql::app
