#pragma once
// A clickable caption: the hyperlink control of the windows ("手动刷新记录", "搜索新公式" ...).

#include <QLabel>

namespace ql::app {

class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(const QString& caption, QWidget* parent = nullptr);

    // The link's target address, opened by handlers that open it (empty: nothing to open).
    QString target() const { return m_target; }
    void setTarget(const QString& target) { m_target = target; }

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString m_target;
};

} // namespace ql::app
