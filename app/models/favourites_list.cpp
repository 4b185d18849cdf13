/*
 * Holds the favourites in shown order and signals each change by its kind (whole list replaced,
 * one row in at 0, one row out), so a view can follow without rereading the list.
 */
#include "app/models/favourites_list.h"

namespace ql::app {

std::vector<std::int64_t> FavouritesList::records() const {
    std::vector<std::int64_t> records;
    records.reserve(m_favourites.size());
    for (const Favourite& favourite : m_favourites)
        records.push_back(favourite.record);
    return records;
}

void FavouritesList::replace(std::vector<Favourite> favourites) {
    m_favourites = std::move(favourites);
    emit listReplaced();
}

void FavouritesList::addNewest(Favourite favourite) {
    m_favourites.insert(m_favourites.begin(), std::move(favourite));
    emit rowInserted(0);
}

void FavouritesList::remove(int row) {
    // A row out of range returns before anything is erased, so no signal goes out.
    if (row < 0 || row >= size())
        return;
    m_favourites.erase(m_favourites.begin() + row);
    emit rowRemoved(row);
}

} // namespace ql::app
