/*
 * Stores one advert per slot and signals each replacement by slot.
 */
#include "app/models/adverts.h"

namespace ql::app {

void Adverts::set(std::size_t slot, Advert advert) {
    if (slot >= m_adverts.size())
        return;
    m_adverts[slot] = std::move(advert);
    emit advertChanged(slot);
}

} // namespace ql::app
