/*
 * Lays out the function strip's four controls and the advert strip's four pictures. Each picture
 * holds a hidden link covering its whole area. follow connects the strip to an Adverts model, so
 * each advert change sets that slot's picture and link target. A left-button release inside a
 * picture, seen through this object's event filter, is reported as pictureClicked with the
 * picture's slot.
 */
#include "app/panels/strips.h"

#include "app/models/adverts.h"
#include "app/widgets/form_builder.h"
#include "app/widgets/link_label.h"

#include <QMouseEvent>

namespace ql::app {

FunctionStrip::FunctionStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("功能外形框"));
    const FormBuilder f(this);
    showBets = f.checkBox("显示单式号码", QStringLiteral("显示单式号码"), {4, 10, 100, 20});
    platformLink = f.link("超级链接框7", QStringLiteral("进入推荐购彩平台"), {108, 12, 110, 18});
    copyPlan = f.button("按钮4", QStringLiteral("一键复制计划内容"), {222, 6, 112, 28});
    startPlan = f.button("开始计划按钮", QStringLiteral("开始计划号码"), {338, 6, 112, 28});
}

AdvertStrip::AdvertStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("广告外形框"));
    const FormBuilder a(this);
    const char* pictureNames[] = {"图12", "图13", "图14", "图15"};
    const char* linkNames[] = {"超q12", "超q13", "超q14", "超q15"};
    // Pictures sit at x = 0, 102, 204 and 306; each is 100 wide, which leaves a 2-pixel gap
    // between them.
    for (std::size_t i = 0; i < 4; ++i) {
        QLabel* picture =
            a.label(pictureNames[i], QString(), {QPoint(static_cast<int>(i) * 102, 0), kAdvertPictureSize});
        picture->setScaledContents(true);
        picture->setFrameShape(QFrame::Box);
        picture->setCursor(Qt::PointingHandCursor);
        // Without the filter, the picture's clicks would never reach eventFilter, and
        // pictureClicked would not be emitted.
        picture->installEventFilter(this);
        // The link is built inside the picture at its full size and stays hidden; it only carries
        // the slot's target.
        LinkLabel* link = a.in(picture).link(linkNames[i], QString(), {QPoint(0, 0), kAdvertPictureSize});
        link->setVisible(false);
        pictures[i] = picture;
        links[i] = link;
    }
}

void AdvertStrip::follow(const Adverts& adverts) {
    // The Adverts object is both the sender and the captured reference, so the connection ends
    // when it is destroyed.
    connect(&adverts, &Adverts::advertChanged, this, [this, &adverts](std::size_t slot) {
        // Only slots 0 to 3 have a picture; changes to any later slot are ignored.
        if (slot >= pictures.size())
            return;
        const Advert& advert = adverts.at(slot);
        pictures[slot]->setPixmap(advert.picture);
        links[slot]->setTarget(advert.target);
    });
}

// Only a release counts, and only inside the picture's rectangle, so pressing on a picture and
// dragging off it emits nothing.
bool AdvertStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (watched == pictures[i] && mouse->button() == Qt::LeftButton &&
                pictures[i]->rect().contains(mouse->position().toPoint()))
                emit pictureClicked(i);
    }
    // The filter never consumes the event, so the picture still gets its own mouse handling.
    return QFrame::eventFilter(watched, event);
}

} // namespace ql::app
