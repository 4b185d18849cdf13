#pragma once
// The adverts of the server's settings: five slots, the main window's four pictures under the left
// column and then the start window's picture, each with the address a click on it opens. The
// bootstrap fills them; the two windows show them and the links open what they hold.

#include <QObject>
#include <QPixmap>
#include <QString>

#include <array>
#include <cstddef>

namespace ql::app {

// The main window's four advert slots, then the start window's picture.
inline constexpr std::size_t kAdvertSlots = 5;
inline constexpr std::size_t kStartWindowAdvert = kAdvertSlots - 1;

struct Advert {
    QString target;  // empty: the slot keeps its default link
    QPixmap picture; // null: the box stays empty
};

class Adverts : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Slot 0..4; a slot out of range is ignored.
    void set(std::size_t slot, Advert advert);
    const Advert& at(std::size_t slot) const { return m_adverts.at(slot); }

  signals:
    void advertChanged(std::size_t slot);

  private:
    std::array<Advert, kAdvertSlots> m_adverts;
};

} // namespace ql::app
