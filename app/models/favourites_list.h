#pragma once
// The favourites the favourites window lists, in the order shown (newest first), each with its
// record number in the file. The list shows them; deleting and using one reads them here.

#include "plans/favourites.h"

#include <QObject>

#include <cstdint>
#include <vector>

namespace ql::app {

class FavouritesList : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    int size() const { return static_cast<int>(m_favourites.size()); }
    // Row 0..size()-1.
    const Favourite& at(int row) const { return m_favourites.at(static_cast<std::size_t>(row)); }
    // The record numbers of every listed favourite, in the order shown.
    std::vector<std::int64_t> records() const;

    // Lists `favourites` in their order instead of what was listed.
    void replace(std::vector<Favourite> favourites);
    // Lists `favourite` on top.
    void addNewest(Favourite favourite);
    // Takes row `row` off the list; a row out of range is ignored.
    void remove(int row);

  signals:
    void listReplaced();
    void rowInserted(int row);
    void rowRemoved(int row);

  private:
    std::vector<Favourite> m_favourites;
};

} // namespace ql::app
