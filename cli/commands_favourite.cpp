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
    // A failed open becomes a UsageError that carries the store's own error text.
    if (!store.open(path, access))
        throw UsageError(store.lastError());
}

// Writes one JSON object whose "favourites" array holds one object per favourite, with the record
// number as a number and the other fields as strings.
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

// Opens the file for writing and fills the favourite from the options. --periods and --codes
// default to the texts "4" and "5" and are never parsed here.
int runAdd(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    TableStore store;
    openStore(store, call.argument(0, "FILE"), StoreAccess::ReadWrite);
    Favourite favourite;
    favourite.formula = call.value("--formula", "");
    favourite.periods = call.value("--periods", "4");
    favourite.codes = call.value("--codes", "5");
    favourite.planType = call.value("--type", "");
    // The plan kind goes separately from the favourite's other fields.
    const FavouriteAdd added = addFavourite(store, call.value("--kind", ""), favourite);
    // Added prints the message and the new record number and exits 0. AlreadyThere prints the
    // message on standard output but exits 1. Failed prints it on standard error and exits 1.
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

int runList(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    TableStore store;
    openStore(store, call.argument(0, "FILE"), StoreAccess::ReadOnly);
    // With --kind only that plan kind is listed; otherwise every favourite is listed.
    writeFavourites(call.has("--kind") ? listFavouritesOfKind(store, call.value("--kind", ""))
                                       : listFavourites(store),
                    io);
    return 0;
}

int runDelete(const Invocation& call, Io& io) {
    call.expectAtMost(2);
    const std::string& path = call.argument(0, "FILE");
    std::vector<std::int64_t> records;
    // Without --all, RECORD is read and range-checked before the file is opened, so a bad record
    // number fails before the store is touched.
    if (!call.has("--all"))
        records.push_back(call.wholeArgument(1, "RECORD or --all"));
    TableStore store;
    openStore(store, path, StoreAccess::ReadWrite);
    // The listing and the deletion are one change: what is deleted is what was listed.
    const TableStore::ChangeLock lock = store.lockForChange();
    // When the change lock cannot be had, nothing is deleted, and the store's error goes to
    // standard error with exit 1.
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
    // A named record that deleted nothing exits 1; --all that finds nothing to delete still exits
    // 0.
    return deletion.deleted == 0 && !call.has("--all") ? 1 : 0;
}


// The command has no run function of its own: the actions add, list and delete each carry their
// own arguments and options.
const RegisterCommand favourite{
    {"favourite",
     "Add, list or delete the favourite formulas of a record file",
     {},
     {},
     nullptr,
     {},
     {{"add",
       "Add a favourite formula; prints the message and the new record's number",
       {{"FILE", "The record file"}},
       {{"--kind", true, "The plan kind", {}, "KIND", true},
        {"--formula", true, "The formula", {}, "F", true},
        {"--periods", true, "The period length", "4", "P"},
        {"--codes", true, "The number of codes", "5", "C"},
        {"--type", true, "The plan type", {}, "T"}},
       runAdd},
      {"list",
       "Print the favourites as one JSON object",
       {{"FILE", "The record file"}},
       {{"--kind", true, "Only the favourites of this plan kind", {}, "KIND"}},
       runList},
      {"delete",
       "Delete the favourite of record RECORD, or with --all every favourite; prints how many went",
       {{"FILE", "The record file"},
        {"RECORD", "The record number (needed without --all)", true, ValueCheck::whole(1, INT32_MAX)}},
       {{"--all", false, "Every favourite (of --kind)"},
        {"--kind", true, "With --all: only the favourites of this plan kind", {}, "KIND"}},
       runDelete}}}};

} // namespace

} // namespace ql::cli
