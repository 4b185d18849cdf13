// Arbitrary bytes opened as a record file; when they open, every operation runs over them.

#include "store/table_store.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string scratchPath() {
    const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/ql-store-fuzz-" + std::to_string(::getpid()) + ".ini";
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = scratchPath();
    if (!writeWhole(path, data, size))
        return 0;
    ql::TableStore store;
    if (!store.open(path))
        return 0;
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
    return 0;
}
