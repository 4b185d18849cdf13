// Arbitrary bytes opened as a record file, read-only and then for writing; when they open,
// every operation runs over them.

#include "store/table_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void emptyFolder(const std::string& folder) {
    if (DIR* directory = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(directory))
            if (const std::string_view name = entry->d_name; name != "." && name != "..")
                ::unlinkat(::dirfd(directory), entry->d_name, 0);
        ::closedir(directory);
    }
}

// A folder of its own for each fuzzing process, since a repair leaves a backup beside the file;
// removed when the process ends.
const std::string& scratchFolder() {
    // Never destroyed, so the exit handler below can still use it.
    static const std::string& folder = *new std::string([] {
        const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string path = base + "/ql-store-fuzz-" + std::to_string(::getpid());
        ::mkdir(path.c_str(), 0700);
        std::atexit([] {
            emptyFolder(scratchFolder());
            ::rmdir(scratchFolder().c_str());
        });
        return path;
    }());
    return folder;
}

bool writeWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
    return done == size;
}

void exercise(const std::uint8_t* data, std::size_t size, const std::string& path) {
    // Read-only, nothing may change.
    {
        ql::TableStore reader;
        if (reader.open(path, ql::StoreAccess::ReadOnly)) {
            for (reader.goToFirst(); !reader.isAfterLast(); reader.skip())
                (void)reader.read(1);
            if (reader.write(1, "x") || reader.addRecord({"x"}) || reader.markDeleted() ||
                reader.purgeDeleted())
                __builtin_trap();
        }
    }
    ql::TableStore store;
    if (!store.open(path))
        return;
    // A key taken from the input's tail, so finds sometimes succeed.
    const std::string key(reinterpret_cast<const char*>(data) + (size > 8 ? size - 8 : 0),
                          size > 8 ? 8 : size);
    for (store.goToFirst(); !store.isAfterLast(); store.skip()) {
        for (int field = 0; field <= store.fieldCount() + 1; ++field)
            (void)store.read(field);
        (void)store.bookmark();
        (void)store.isDeleted();
    }
    store.goToFirst();
    (void)store.find([&key](const ql::TableStore& record) { return record.readBytes(1) == key; });
    store.goToLast();
    (void)store.write(1, "收定位计划");
    (void)store.writeBytes(store.fieldCount(), key);
    (void)store.addRecord({"收定位计划", "ABCDE", "4", "5", "后二计划", "x"});
    const std::int64_t bookmarks[] = {1, 2, static_cast<std::int64_t>(store.header().nextNumber) - 1, 0, -1};
    for (std::int64_t number : bookmarks)
        if (store.goToBookmark(number))
            (void)store.markDeleted();
    store.goToFirst();
    (void)store.markDeleted();
    (void)store.purgeDeleted();
    for (store.goToFirst(); !store.isAfterLast(); store.skip())
        (void)store.read(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = scratchFolder();
    const std::string path = folder + "/planbook.ini";
    if (writeWhole(path, data, size))
        exercise(data, size, path);
    emptyFolder(folder);
    return 0;
}
