/*
 * Stores favourite formulas as records in a TableStore, each keyed by "收" plus a kind name. Adding
 * and deleting each run under the store's change lock, so the check and the change happen
 * together. Listing walks the store's single shared position from the first record to after the
 * last. currentFavourite builds a Favourite from whichever record that position is on.
 */
#include "plans/favourites.h"

#include "store/table_store.h"

#include <algorithm>

namespace ql {
namespace {

// These field numbers match the six values addRecord writes, in order: key, formula, periods,
// codes, type and an empty sixth field.
constexpr int kKeyField = 1;
constexpr int kFormulaField = 2;
constexpr int kPeriodsField = 3;
constexpr int kCodesField = 4;
constexpr int kTypeField = 5;

std::string favouriteKey(std::string_view kind) {
    return std::string(kFavouriteKeyPrefix) + std::string(kind);
}

bool isFavouriteKey(std::string_view key) {
    // substr clips to the key's length, so a key shorter than the prefix simply fails the
    // comparison.
    return key.substr(0, kFavouriteKeyPrefix.size()) == kFavouriteKeyPrefix;
}

Favourite currentFavourite(const TableStore& store) {
    Favourite favourite;
    favourite.formula = store.read(kFormulaField);
    favourite.periods = store.read(kPeriodsField);
    favourite.codes = store.read(kCodesField);
    favourite.planType = store.read(kTypeField);
    favourite.record = store.bookmark();
    const std::string key = store.read(kKeyField);
    if (isFavouriteKey(key))
        favourite.kind = key.substr(kFavouriteKeyPrefix.size());
    return favourite;
}

} // namespace

FavouriteAdd addFavourite(TableStore& store, std::string_view kind, const Favourite& favourite) {
    FavouriteAdd result;
    // The duplicate test and the add are one change: no other process adds in between.
    const TableStore::ChangeLock lock = store.lockForChange();
    if (!lock) {
        result.message = store.lastError();
        return result;
    }
    const std::string key = favouriteKey(kind);
    // find moves only on a match, so starting from the first record makes the duplicate test cover
    // the whole file.
    store.goToFirst();
    if (store.find([&](const TableStore& record) {
            return record.read(kKeyField) == key && record.read(kFormulaField) == favourite.formula;
        })) {
        // A duplicate means the same kind and the same formula text; periods, codes and type are
        // not compared.
        result.outcome = FavouriteAdd::Outcome::AlreadyThere;
        result.message = kFavouriteExistsMessage;
        return result;
    }
    if (!store.addRecord(
            {key, favourite.formula, favourite.periods, favourite.codes, favourite.planType, ""})) {
        result.message = store.lastError();
        return result;
    }
    // The last record is read back as the one just added, and its bookmark becomes the returned
    // record number.
    store.goToLast();
    result.outcome = FavouriteAdd::Outcome::Added;
    result.message = kFavouriteAddedMessage;
    result.added = currentFavourite(store);
    return result;
}

std::vector<Favourite> listFavourites(TableStore& store) {
    std::vector<Favourite> listed;
    for (store.goToFirst(); !store.isAfterLast(); store.skip())
        if (isFavouriteKey(store.read(kKeyField)))
            listed.insert(listed.begin(), currentFavourite(store));
    return listed;
}

std::vector<Favourite> listFavouritesOfKind(TableStore& store, std::string_view kind) {
    const std::string key = favouriteKey(kind);
    std::vector<Favourite> listed;
    // A failed find leaves the position where it was; the scan still walks on to the end, so the
    // store's one position ends after the last record as with every other scan.
    for (store.goToFirst(); !store.isAfterLast(); store.skip())
        if (store.find([&](const TableStore& record) { return record.read(kKeyField) == key; }))
            listed.insert(listed.begin(), currentFavourite(store));
    return listed;
}

FavouriteDeletion deleteFavourites(TableStore& store, const std::vector<std::int64_t>& records) {
    const TableStore::ChangeLock lock = store.lockForChange();
    if (!lock)
        return {0, store.lastError()};
    std::vector<std::int64_t> favourites;
    for (const std::int64_t record : records)
        if (std::find(favourites.begin(), favourites.end(), record) == favourites.end() &&
            store.goToBookmark(record) && isFavouriteKey(store.read(kKeyField)))
            favourites.push_back(record);
    if (favourites.empty())
        return {};
    if (!store.deleteRecords(favourites))
        return {0, store.lastError()};
    return {static_cast<int>(favourites.size()), {}};
}

} // namespace ql
