#pragma once
// The 设置 page: the publication settings, the display options and the clock calibration, and the
// chat-sending group.

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace ql::ui {
class ImageCanvas;
}

namespace ql::app {

class ColourPicker;
class LinkLabel;

// The colours of the publication text until the user picks others: black on white.
inline constexpr unsigned kDefaultTextColour = 0x000000;
inline constexpr unsigned kDefaultBackgroundColour = 0xFFFFFF;

class SettingsPage : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsPage(QWidget* parent = nullptr);
    ~SettingsPage() override;

    QLineEdit* prefix;              // `发布前缀编辑框`
    QLineEdit* hitWord;             // `对编辑框`
    QLineEdit* missWord;            // `错编辑框`
    QLineEdit* pendingWord;         // `未编辑框`
    ColourPicker* textColour;       // `颜色选择器1`
    ColourPicker* backgroundColour; // `颜色选择器2`
    QPlainTextEdit* remark;         // `备注编辑框`
    QCheckBox* limitLines;          // `限显示条数选择框`
    QLineEdit* lineLimit;           // `显示条数编辑框`
    QCheckBox* showStatistics;      // `显示计划统计信息`
    QCheckBox* noDrawPopup;         // `不显示开奖提示小窗口`
    QLabel* clockInterval;          // `时间间隔标签`
    LinkLabel* calibrateLink;       // `校准时间超级链接框1`
    QTableWidget* chatWindows;      // `列表框`: a window title and a check box per row
    QLabel* chatListNote;           // `列表框说明`: over the empty list, why a refresh found nothing
    LinkLabel* refreshChatLink;     // `领积分1`
    QLabel* chatStatus;             // `群发状态标签`: why chat sending is unavailable, when it is
    QCheckBox* pictureSend;         // `图片样式发送`
    QCheckBox* autoSend;            // `开始启动自动发送`
    QPushButton* testSend;          // `测试发送计划`
    // `画板2`: the off-screen canvas, 434 pixels wide, the plan picture is drawn on.
    std::unique_ptr<ui::ImageCanvas> pictureCanvas;
};

} // namespace ql::app
