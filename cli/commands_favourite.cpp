// favourite add|list|delete: the favourite formulas of a record file, as the favourites window
// keeps them.

#include "cli/command.h"
#include "cli/json_writer.h"
#include "plans/favourites.h"
#include "store/table_store.h"

namespace ql::cli {

namespace {

// Listing only reads: the file is opened read-only, so a file the user may not change lists too.
void openStore(TableStore& store, const std::string& path, StoreAccess access) {
    if (!store.open(path, access))
        throw UsageError(store.lastError());
}

void writeFavourites(const std::vector<Favourite>& favourites, Io& io) {
    JsonWriter json;
    json.beginObject();
    json.key("favourites").beginArray();
    for (const Favourite& favourite : favourites) {
        json.beginObject();
        json.key("record").number(static_cast<long long>(favourite.record));
        json.key("kind").string(favourite.kind);
        json.key("formula").string(favourite.formula);
        json.key("periods").string(favourite.periods);
        json.key("codes").string(favourite.codes);
        json.key("type").string(favourite.planType);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    io.out << json.text() << '\n';
}

int runAdd(const Invocation& call, TableStore& store, Io& io) {
    Favourite favourite;
    favourite.formula = call.value("--formula", "");
    favourite.periods = call.value("--periods", "4");
    favourite.codes = call.value("--codes", "5");
    favourite.planType = call.value("--type", "");
    const FavouriteAdd added = addFavourite(store, call.value("--kind", ""), favourite);
    switch (added.outcome) {
    case FavouriteAdd::Outcome::Added:
        io.out << added.message << '\n' << added.added.record << '\n';
        return 0;
    case FavouriteAdd::Outcome::AlreadyThere:
        io.out << added.message << '\n';
        return 1;
    case FavouriteAdd::Outcome::Failed:
        break;
    }
    io.err << "error: " << added.message << '\n';
    return 1;
}

int runDelete(const Invocation& call, TableStore& store, Io& io) {
    std::vector<std::int64_t> records;
    if (!call.has("--all"))
        records.push_back(parseInteger(call.argument(2, "RECORD or --all"), "RECORD", 1, INT32_MAX));
    // The listing and the deletion are one change: what is deleted is what was listed.
    const TableStore::ChangeLock lock = store.lockForChange();
    if (!lock) {
        io.err << "error: " << store.lastError() << '\n';
        return 1;
    }
    if (call.has("--all")) {
        const std::vector<Favourite> listed = call.has("--kind")
                                                  ? listFavouritesOfKind(store, call.value("--kind", ""))
                                                  : listFavourites(store);
        for (const Favourite& favourite : listed)
            records.push_back(favourite.record);
    }
    const FavouriteDeletion deletion = deleteFavourites(store, records);
    if (deletion.failed()) {
        io.err << "error: " << deletion.error << '\n';
        return 1;
    }
    io.out << deletion.deleted << '\n';
    return deletion.deleted == 0 && !call.has("--all") ? 1 : 0;
}

int runFavourite(const Invocation& call, Io& io) {
    call.expectAtMost(3);
    const std::string& action = call.argument(0, "add|list|delete");
    const std::string& path = call.argument(1, "FILE");
    if (action != "add" && action != "list" && action != "delete")
        throw WrongCall("unknown favourite action '" + action + "' (add, list or delete)");
    if (action == "add" && (!call.has("--kind") || !call.has("--formula")))
        throw WrongCall("favourite add needs --kind and --formula");
    TableStore store;
    openStore(store, path, action == "list" ? StoreAccess::ReadOnly : StoreAccess::ReadWrite);
    if (action == "add")
        return runAdd(call, store, io);
    if (action == "list") {
        writeFavourites(call.has("--kind") ? listFavouritesOfKind(store, call.value("--kind", ""))
                                           : listFavourites(store),
                        io);
        return 0;
    }
    return runDelete(call, store, io);
}

const RegisterCommand favourite{
    {"favourite",
     "Add, list or delete the favourite formulas of a record file",
     {{"ACTION", "add, list or delete"},
      {"FILE", "The record file"},
      {"RECORD", "delete: the record number", true}},
     {{"--kind", true, "The plan kind (add: needed; list, delete --all: only this kind)", {}, "KIND"},
      {"--formula", true, "add: the formula", {}, "F"},
      {"--periods", true, "add: the period length", "4", "P"},
      {"--codes", true, "add: the number of codes", "5", "C"},
      {"--type", true, "add: the plan type", {}, "T"},
      {"--all", false, "delete: every favourite (of --kind)"}},
     runFavourite,
     "favourite add FILE --kind KIND --formula F [--periods P] [--codes C] [--type T]\n"
     "favourite list FILE [--kind KIND]\n"
     "favourite delete FILE RECORD | --all [--kind KIND]"}};

} // namespace

} // namespace ql::cli
