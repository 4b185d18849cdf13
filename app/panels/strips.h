#pragma once
// The two strips under the left column: the function strip `功能外形框` and the advert strip
// `广告外形框` with its four pictures, each holding an invisible link.

#include <QFrame>
#include <QSize>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace ql::app {

class Adverts;
class LinkLabel;

// The box of each of the strip's advert pictures.
inline constexpr QSize kAdvertPictureSize{100, 40};

class FunctionStrip : public QFrame {
    Q_OBJECT
  public:
    explicit FunctionStrip(QWidget* parent = nullptr);

    QCheckBox* showBets;     // `显示单式号码`
    LinkLabel* platformLink; // `超级链接框7` "进入推荐购彩平台"
    QPushButton* copyPlan;   // `按钮4` "一键复制计划内容"
    QPushButton* startPlan;  // `开始计划按钮` "开始计划号码"
};

class AdvertStrip : public QFrame {
    Q_OBJECT
  public:
    explicit AdvertStrip(QWidget* parent = nullptr);

    // Shows the adverts' first four slots from now on.
    void follow(const Adverts& adverts);

    std::array<QLabel*, 4> pictures{}; // `图12` .. `图15`
    std::array<LinkLabel*, 4> links{}; // `超q12` .. `超q15`: show the slots' targets

  signals:
    // A left click on picture 0..3.
    void pictureClicked(std::size_t slot);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ql::app
