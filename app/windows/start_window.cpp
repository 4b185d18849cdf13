/*
 * Builds the frameless, fixed-size start window from fixed geometries, with the enter button
 * disabled and the retry button hidden. Since the window has no caption, an event filter on the
 * title label moves it when dragged. `follow` keeps the advert picture and its link in step with
 * one advert slot.
 */
#include "app/windows/start_window.h"

#include "app/models/adverts.h"
#include "app/version.h"
#include "app/widgets/form_builder.h"
#include "app/widgets/link_label.h"

#include <QMouseEvent>

namespace ql::app {

StartWindow::StartWindow(QWidget* parent) : Named<QWidget>(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("启动窗口"));
    setFixedSize(kStartWindowWidth, kStartWindowHeight);
    const FormBuilder form(this);
    m_title = form.label("标签1", QStringLiteral("   青鸾数策") + versionText(), {0, 0, 250, 28});
    m_title->setIndent(8); // room for the icon in 标签3
    m_title->setStyleSheet(QStringLiteral("background: #1f3a5f; color: white; font-weight: bold;"));
    // Without the filter, `eventFilter` would never see the title's mouse events and the window
    // could not be dragged.
    m_title->installEventFilter(this);
    icon = form.label("标签3", QString(), {4, 5, 18, 18});
    // The icon is created after the title label, which covers it, so it is raised to draw on top.
    icon->raise();
    advert = form.label("图片框9", QString(), {QPoint(9, 34), kStartAdvertSize});
    advert->setEnabled(false);
    advert->setScaledContents(true);
    advert->setFrameShape(QFrame::Box);
    // The link covers the picture without a caption, so a click on the picture reaches it.
    advertLink = form.in(advert).link("超级链接9", QString(), {QPoint(0, 0), kStartAdvertSize});
    status = form.label("开始状态标签", QStringLiteral("程序启动中..."), {9, 288, 232, 20});
    status->setAlignment(Qt::AlignCenter);
    enter = form.button("免费登陆开始使用", QStringLiteral("进入计划系统"), {9, 314, 114, 32});
    enter->setEnabled(false);
    exit = form.button("退出程序", QStringLiteral("退出程序"), {127, 314, 114, 32});
    retry = form.button("重试按钮", QStringLiteral("重试"), {9, 350, 232, 20});
    retry->hide();
}

void StartWindow::showStatus(const QString& text) {
    status->setText(text);
    status->repaint();
}

void StartWindow::follow(const Adverts& adverts) {
    connect(&adverts, &Adverts::advertChanged, this, [this, &adverts](std::size_t slot) {
        // Changes to every other slot are ignored.
        if (slot != kStartWindowAdvert)
            return;
        advert->setPixmap(adverts.at(slot).picture);
        advertLink->setTarget(adverts.at(slot).target);
    });
}

bool StartWindow::eventFilter(QObject* watched, QEvent* event) {
    // Pressing the title strip grabs the window as if by its caption.
    if (watched == m_title) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_dragging = true;
                // The offset is taken from the frame's top-left corner. For a press at global
                // (500, 300) with the frame at (400, 250), it is (100, 50); a later move to (520,
                // 310) then puts the window at (420, 260).
                m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
                // Returning true consumes the press, so the label does not also handle it.
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragOffset);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The release is not consumed and falls through to the base filter.
            m_dragging = false;
        }
    }
    // Events of other objects, and unhandled events of the title, go to the default handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace ql::app
