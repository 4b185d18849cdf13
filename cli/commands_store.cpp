// store seed and store dump: the local record file.

#include "cli/command.h"
#include "cli/json_writer.h"
#include "store/seed_image.h"
#include "store/table_store.h"

namespace ql::cli {

namespace {

int runSeed(const std::string& path, Io& io) {
    std::string error;
    if (!writeSeedFile(path, error))
        throw UsageError(error);
    (void)io;
    return 0;
}

int runDump(const std::string& path, Io& io) {
    // A dump only looks: it never repairs, tidies or otherwise changes the file.
    TableStore store;
    if (!store.open(path, StoreAccess::ReadOnly))
        throw UsageError(store.lastError());
    const StoreHeader& header = store.header();
    JsonWriter json;
    json.beginObject();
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
    for (store.goToFirst(); !store.isAfterLast(); store.skip()) {
        json.beginObject();
        json.key("number").number(static_cast<long long>(store.bookmark()));
        json.key("deleted").boolean(store.isDeleted());
        json.key("fields").beginArray();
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

int runStore(const Invocation& call, Io& io) {
    call.expectAtMost(2);
    const std::string& action = call.argument(0, "seed|dump");
    const std::string& path = call.argument(1, "FILE");
    if (action == "seed")
        return runSeed(path, io);
    if (action == "dump")
        return runDump(path, io);
    throw WrongCall("unknown store action '" + action + "' (seed or dump)");
}

const RegisterCommand store{
    {"store",
     "Write the built-in seed record file (seed) or print a record file as JSON (dump)",
     {{"ACTION", "seed or dump"}, {"FILE", "The record file"}},
     {},
     runStore,
     "store seed FILE   writes the seed image to FILE; an existing file is refused\n"
     "store dump FILE   the header, the fields and every record as one JSON object"}};

} // namespace

} // namespace ql::cli
