// store seed and store dump: the local record file.

#include "cli/command.h"
#include "cli/json_writer.h"
#include "store/seed_image.h"
#include "store/table_store.h"

namespace ql::cli {

namespace {

// writeSeedFile reports failure only through its bool and the error text, which becomes the
// UsageError message; success prints nothing, so io is left unused.
int runSeed(const std::string& path, Io& io) {
    std::string error;
    if (!writeSeedFile(path, error))
        throw UsageError(error);
    (void)io;
    return 0;
}

// Prints one JSON object: the header values, a fields array of descriptors, then a records array
// with every record in store order.
int runDump(const std::string& path, Io& io) {
    // A dump only looks: it never repairs, tidies or otherwise changes the file.
    TableStore store;
    // Opened read-only, and the store's own error text becomes the UsageError message.
    if (!store.open(path, StoreAccess::ReadOnly))
        throw UsageError(store.lastError());
    const StoreHeader& header = store.header();
    JsonWriter json;
    json.beginObject();
    // Header values are cast to long long for the writer's number call; stamp is passed as it is.
    json.key("version").number(static_cast<long long>(header.version));
    json.key("stamp").number(header.stamp);
    json.key("count").number(static_cast<long long>(header.count));
    json.key("next").number(static_cast<long long>(header.nextNumber));
    json.key("recordLength").number(static_cast<long long>(header.recordLength));
    json.key("fields").beginArray();
    for (const FieldDescriptor& field : header.fields) {
        json.beginObject();
        json.key("name").string(field.name);
        json.key("type").number(static_cast<long long>(field.type));
        json.key("offset").number(static_cast<long long>(field.offset));
        json.key("width").number(static_cast<long long>(field.width));
        json.endObject();
    }
    json.endArray();
    json.key("records").beginArray();
    // goToFirst, isAfterLast and skip walk every record; deleted ones are listed too, flagged by
    // "deleted", rather than skipped.
    for (store.goToFirst(); !store.isAfterLast(); store.skip()) {
        json.beginObject();
        // The bookmark is the record's number in the store.
        json.key("number").number(static_cast<long long>(store.bookmark()));
        json.key("deleted").boolean(store.isDeleted());
        json.key("fields").beginArray();
        // Field numbers run from 1 up to fieldCount inclusive, and every value is written as a
        // JSON string whatever its field type.
        for (int field = 1; field <= store.fieldCount(); ++field)
            json.string(store.read(field));
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.endObject();
    io.out << json.text() << '\n';
    return 0;
}

// The seed and dump handlers each take at most the one FILE positional.
int runSeedAction(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    return runSeed(call.argument(0, "FILE"), io);
}

int runDumpAction(const Invocation& call, Io& io) {
    call.expectAtMost(1);
    return runDump(call.argument(0, "FILE"), io);
}

// The parent command has a null handler and no positionals of its own; only its seed and dump
// subcommands do work.
const RegisterCommand store{
    {"store",
     "Write the built-in seed record file (seed) or print a record file as JSON (dump)",
     {},
     {},
     nullptr,
     {},
     {{"seed",
       "Write the built-in seed record file to FILE; an existing file is refused",
       {{"FILE", "The record file to make"}},
       {},
       runSeedAction},
      {"dump",
       "Print the header, the fields and every record of a record file as one JSON object",
       {{"FILE", "The record file"}},
       {},
       runDumpAction}}}};

} // namespace

} // namespace ql::cli
