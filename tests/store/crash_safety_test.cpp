// A process killed at any moment of a change leaves a file that opens and loses no live record.

#include "store/seed_image.h"
#include "store/table_store.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace ql {
namespace {

using testing::fileBytes;
using testing::TempFolder;

constexpr int kKeptFavourites = 5;

std::string fullText(char c) {
    return std::string(510, c);
}

// The child's endless work: add, delete and purge a scratch record, rewrite the kept ones.
[[noreturn]] void churn(const std::string& path, int readyPipe) {
    TableStore store;
    if (!store.open(path))
        ::_exit(1);
    // Tell the parent the store is open, so its random delay falls into the changes below.
    const char ready = 'r';
    if (::write(readyPipe, &ready, 1) != 1)
        ::_exit(1);
    for (unsigned round = 0;; ++round) {
        store.addRecord({"收临时", "scratch"});
        store.goToLast();
        store.markDeleted();
        if (round % 2 == 0)
            store.purgeDeleted();
        store.goToFirst();
        if (store.find([](const TableStore& r) { return r.read(1) == "收保留"; })) {
            for (; !store.isAfterLast(); store.skip())
                if (store.read(1) == "收保留")
                    store.write(2, fullText(round % 2 ? 'A' : 'B'));
        }
    }
}

// Forks a child that runs `work` with the write end of a pipe: the work writes one byte there
// once it is under way and never returns. After that byte the child runs `delay` microseconds
// more and is killed. Returns the child's wait status, or -1 when it could not be started.
template <typename Work> int killedAfter(Work work, long long delay) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        work(ready[1]);
    char signal = 0;
    ::close(ready[1]);
    const bool started = ::read(ready[0], &signal, 1) == 1;
    ::close(ready[0]);
    if (started)
        ::usleep(static_cast<useconds_t>(delay));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return started ? status : -1;
}

TEST(CrashSafety, KilledMidChangeTheFileOpensWithEveryLiveRecord) {
    TempFolder folder;
    const std::string path = folder.file("planbook.ini");
    std::string error;
    ASSERT_TRUE(writeSeedFile(path, error)) << error;
    {
        TableStore store;
        ASSERT_TRUE(store.open(path));
        for (int i = 0; i < kKeptFavourites; ++i)
            ASSERT_TRUE(store.addRecord({"收保留", fullText('A'), std::to_string(i)}));
    }
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    std::int32_t lastNext = 0;
    for (int iteration = 0; iteration < 200; ++iteration) {
        SCOPED_TRACE(iteration);
        const int status =
            killedAfter([&](int readyPipe) { churn(path, readyPipe); }, delayMicroseconds(random));
        ASSERT_NE(status, -1) << "the child did not start";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;

        TableStore store;
        ASSERT_TRUE(store.open(path)) << store.lastError();
        std::vector<std::int64_t> seedNumbers;
        std::vector<std::string> kept;
        std::int64_t previous = 0;
        for (store.goToFirst(); !store.isAfterLast(); store.skip()) {
            ASSERT_GT(store.bookmark(), previous);
            previous = store.bookmark();
            const std::string key = store.read(1);
            if (store.bookmark() <= 16) {
                ASSERT_FALSE(store.isDeleted());
                seedNumbers.push_back(store.bookmark());
            } else if (key == "收保留") {
                ASSERT_FALSE(store.isDeleted());
                const std::string text = store.read(2);
                ASSERT_TRUE(text == fullText('A') || text == fullText('B')) << text.substr(0, 20);
                kept.push_back(store.read(3));
            } else {
                ASSERT_EQ(key, "收临时");
            }
        }
        // Temporary files of the changes the kill cut short are gone.
        ASSERT_EQ(testing::fileNames(folder), std::vector<std::string>{"planbook.ini"});
        ASSERT_EQ(seedNumbers.size(), 16u);
        ASSERT_EQ(kept, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
        ASSERT_GT(store.header().nextNumber, previous);
        lastNext = store.header().nextNumber;
    }
    std::printf("scratch records added by the killed children: %d\n", lastNext - 22);
}

// The backups in the folder, by name.
std::vector<std::string> backupsIn(const TempFolder& folder) {
    std::vector<std::string> backups;
    for (const std::string& name : testing::fileNames(folder))
        if (name.rfind("planbook.ini.bak-", 0) == 0)
            backups.push_back(folder.file(name));
    return backups;
}

TEST(CrashSafety, KilledMidRepairLeavesTheOldFileOrTheRepairedOneWithItsCopy) {
    TempFolder folder;
    const std::string path = folder.file("planbook.ini");
    const std::string damaged = seedImage().substr(0, kSeedImageSize - 1);
    std::string repaired = seedImage().substr(0, 548 + 15 * 2604);
    storeInt32(repaired, 16, 15);
    const auto reset = [&] {
        for (const std::string& name : testing::fileNames(folder))
            std::filesystem::remove(folder.file(name));
        testing::writeFileBytes(path, damaged);
    };

    // How long one repair takes here, so the kills fall before, during and after it.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        reset();
        TableStore store;
        ASSERT_TRUE(store.open(path)) << store.lastError();
    }
    const auto repairMicroseconds = std::max<long long>(
        100, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
                     .count() /
                 5);

    std::mt19937 random(20240612);
    std::uniform_int_distribution<long long> delayMicroseconds(0, repairMicroseconds * 3 / 2);
    int old = 0;
    int oldWithCopy = 0;
    int done = 0;
    for (int iteration = 0; iteration < 150; ++iteration) {
        SCOPED_TRACE(iteration);
        reset();
        const int status = killedAfter(
            [&](int readyPipe) {
                const char signal = 'r';
                if (::write(readyPipe, &signal, 1) != 1)
                    ::_exit(1);
                TableStore store;
                ::_exit(store.open(path) ? 0 : 2);
            },
            delayMicroseconds(random));
        ASSERT_NE(status, -1) << "the child did not start";
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

        // Every copy that exists is whole; the file is the old one, or the repaired one with a copy.
        const std::vector<std::string> backups = backupsIn(folder);
        for (const std::string& backup : backups)
            ASSERT_EQ(fileBytes(backup), damaged) << backup;
        const std::string now = fileBytes(path);
        if (now == damaged) {
            ++old;
            oldWithCopy += backups.empty() ? 0 : 1;
        } else {
            ASSERT_EQ(now, repaired);
            ASSERT_FALSE(backups.empty());
            ++done;
        }
        // The next start finishes the work and clears what the kill left behind.
        TableStore store;
        ASSERT_TRUE(store.open(path)) << store.lastError();
        EXPECT_EQ(store.repair().has_value(), now == damaged);
        EXPECT_EQ(fileBytes(path), repaired);
        for (const std::string& name : testing::fileNames(folder))
            ASSERT_TRUE(name == "planbook.ini" || name.rfind("planbook.ini.bak-", 0) == 0) << name;
    }
    std::printf("one repair takes %lld us; killed before its rename %d times (%d of them after the copy was "
                "made), after it %d times\n",
                repairMicroseconds, old, oldWithCopy, done);
}

} // namespace
} // namespace ql
