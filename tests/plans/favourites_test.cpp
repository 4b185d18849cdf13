/*
 * Tests adding, listing and deleting favourites in a TableStore. They cover what happens when the
 * disk refuses a change, when two processes change the file at once, and when a process is killed
 * while adding. Each TEST_F works on the fixture's m_store, opened over the seeded file at path().
 * The helper add fills every field but kind, formula and type with fixed values. The helper
 * formulas reduces a listing to its formula texts, in listed order. The tests that use several
 * processes fork children that report over a pipe only those changes whose call has already
 * returned.
 */
#include "plans/favourites.h"

#include "plans/kind_settings_store.h"
#include "store/seed_image.h"
#include "store/table_store.h"

#include "../store/failing_disk.h"
#include "seeded_record_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace ql {
namespace {

class Favourites : public SeededRecordFile {
  protected:
    // Periods "4" and codes "5" are fixed here, so later checks such as all[2].periods can expect
    // them; only kind, formula and plan type vary between calls.
    FavouriteAdd add(std::string_view kind, std::string formula, std::string type = "后二计划") {
        return addFavourite(m_store, kind, {std::move(formula), "4", "5", std::move(type), 0, ""});
    }
    // Keeps the listing's order, so an equality check on the result tests both the formulas and
    // their newest-first order.
    static std::vector<std::string> formulas(const std::vector<Favourite>& listed) {
        std::vector<std::string> texts;
        for (const Favourite& favourite : listed)
            texts.push_back(favourite.formula);
        return texts;
    }
};

TEST_F(Favourites, AddedOnceUnderAKindListedNewestFirstWithRisingRecordNumbers) {
    const FavouriteAdd first = add("二星计划", "A+B");
    EXPECT_EQ(first.outcome, FavouriteAdd::Outcome::Added);
    EXPECT_EQ(first.message, "公式已收藏完成。");
    EXPECT_EQ(first.added.record, 17); // the seed holds records 1 to 16
    EXPECT_EQ(first.added.formula, "A+B");
    EXPECT_EQ(first.added.planType, "后二计划");

    // The same kind and formula with a different plan type is still refused, so whether a formula
    // was already added is decided without the plan type.
    const FavouriteAdd again = add("二星计划", "A+B", "前二计划");
    EXPECT_EQ(again.outcome, FavouriteAdd::Outcome::AlreadyThere);
    EXPECT_EQ(again.message, "当前公式已收藏过。");
    EXPECT_EQ(add("三星计划", "A+B", "后三计划").outcome, FavouriteAdd::Outcome::Added); // another kind
    EXPECT_EQ(add("二星计划", "C*D").outcome, FavouriteAdd::Outcome::Added);

    // All kinds are listed together, newest first: records 19, 18 and 17 in that order, whatever
    // their kind.
    const std::vector<Favourite> all = listFavourites(m_store);
    EXPECT_EQ(formulas(all), (std::vector<std::string>{"C*D", "A+B", "A+B"}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].record, 19);
    EXPECT_EQ(all[1].record, 18);
    EXPECT_EQ(all[1].kind, "三星计划");
    EXPECT_EQ(all[2].periods, "4");
    EXPECT_EQ(all[2].codes, "5");

    // Filtering by kind keeps the newest-first order and skips the record 18 of the other kind.
    EXPECT_EQ(formulas(listFavouritesOfKind(m_store, "二星计划")), (std::vector<std::string>{"C*D", "A+B"}));
    EXPECT_TRUE(listFavouritesOfKind(m_store, "四星计划").empty());
    EXPECT_TRUE(m_store.isAfterLast()); // the scan walks to the end even when nothing matches
}

TEST_F(Favourites, DeletedNumbersAreNeverReusedAndOnlyFavouritesCanBeDeleted) {
    const std::int64_t a = add("定位计划", "A").added.record;
    const std::int64_t b = add("定位计划", "B").added.record;
    EXPECT_EQ(deleteFavourites(m_store, {a}).deleted, 1);
    const FavouriteDeletion again = deleteFavourites(m_store, {a}); // already purged
    EXPECT_EQ(again.deleted, 0);
    EXPECT_FALSE(again.failed());
    EXPECT_EQ(formulas(listFavourites(m_store)), std::vector<std::string>{"B"});
    // Re-adding A gets b + 1, not a's old number: numbering continues past the highest number
    // handed out instead of filling the gap a left.
    EXPECT_EQ(add("定位计划", "A").added.record, b + 1);
    EXPECT_EQ(deleteFavourites(m_store, {1}).deleted, 0); // a plan-kind record is no favourite
    // The kind's settings still load without a message after the refused delete of record 1.
    EXPECT_EQ(loadKindSettings(m_store, "定位计划").message, "");
}

TEST_F(Favourites, SeveralDeletedAtOnceSkipWhatIsNoFavourite) {
    const std::int64_t a = add("定位计划", "A").added.record;
    const std::int64_t b = add("定位计划", "B").added.record;
    const std::int64_t c = add("定位计划", "C").added.record;
    // The list mixes c, the seeded record 1, a twice and a number past the end; only c and a are
    // deleted, and a listed twice counts once.
    const FavouriteDeletion deletion = deleteFavourites(m_store, {c, 1, a, a, 999});
    EXPECT_EQ(deletion.deleted, 2);
    EXPECT_EQ(formulas(listFavourites(m_store)), std::vector<std::string>{"B"});
    // 16 seeded records plus b: the two deleted favourites no longer count as records.
    EXPECT_EQ(m_store.recordCount(), 17);
    EXPECT_TRUE(m_store.goToBookmark(b));
}

// A change the disk refuses, in a read-only folder and on a full disk: the error reaches the
// caller and the file stays byte for byte as it was (no record left marked deleted, the next
// delete of another favourite removes nothing more).
TEST_F(Favourites, AChangeTheDiskRefusesIsReportedAndChangesNothing) {
    // These three take records 17, 18 and 19, the numbers the delete cases below name directly.
    for (const char* formula : {"A", "B", "C"})
        ASSERT_EQ(add("二星计划", formula).outcome, FavouriteAdd::Outcome::Added);
    // A full disk still takes a record into the free end of the file's last page: favourites are
    // added until that end is too small for one.
    const auto pageSize = static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
    // Free bytes left in the last page are (page - size % page) % page. With a 4096-byte page and
    // a 10000-byte file, 10000 % 4096 = 1808 and 4096 - 1808 = 2288 bytes are free. The outer %
    // turns a file that exactly fills its pages into 0 free bytes, which ends the loop.
    for (int i = 0; (pageSize - std::filesystem::file_size(path()) % pageSize) % pageSize >=
                    static_cast<std::uintmax_t>(m_store.header().recordLength);
         ++i)
        ASSERT_EQ(add("定位计划", "F" + std::to_string(i)).outcome, FavouriteAdd::Outcome::Added);
    // Exit codes of the child that makes a change: Refused (0) passes, Reported (1) is an error
    // that lacks the expected reason, and Stored (2) is a change that went through.
    enum Code { Refused, Reported, Stored };
    // A read-only folder must give a permission error; a full disk may give either "No space left"
    // or "File too large".
    const auto reason = [](testing::DiskTrouble trouble, const std::string& error) {
        const bool named = trouble == testing::DiskTrouble::ReadOnlyFolder
                               ? error.find("Permission denied") != std::string::npos
                               : error.find("No space left") != std::string::npos ||
                                     error.find("File too large") != std::string::npos;
        return named ? Refused : Reported;
    };
    struct Case {
        const char* name;
        // Runs in the child with a store opened over the troubled file and returns one of the
        // codes above.
        std::function<int(TableStore&, testing::DiskTrouble)> change;
        bool refusedByReadOnlyFolder; // appending in place needs no new file in the folder
    };
    const std::vector<Case> cases = {
        {"delete one",
         [&](TableStore& store, testing::DiskTrouble trouble) {
             const FavouriteDeletion deletion = deleteFavourites(store, {18});
             return deletion.deleted != 0 ? Stored : reason(trouble, deletion.error);
         },
         true},
        {"delete every listed",
         [&](TableStore& store, testing::DiskTrouble trouble) {
             const FavouriteDeletion deletion = deleteFavourites(store, {19, 18, 17});
             return deletion.deleted != 0 ? Stored : reason(trouble, deletion.error);
         },
         true},
        {"save the settings of a kind",
         [&](TableStore& store, testing::DiskTrouble trouble) {
             PlanSettings settings;
             settings.formula = "E-D";
             const std::string message = saveKindSettings(store, "二星计划", settings, {});
             // rfind with position 0 tests for a prefix: a message that does not start with
             // kSaveFailedMessage counts as a stored change.
             return message.rfind(kSaveFailedMessage, 0) != 0 ? Stored : reason(trouble, message);
         },
         true},
        {"add",
         [&](TableStore& store, testing::DiskTrouble trouble) {
             const FavouriteAdd added = addFavourite(store, "二星计划", {"D", "4", "5", "后二计划", 0, ""});
             return added.outcome != FavouriteAdd::Outcome::Failed ? Stored : reason(trouble, added.message);
         },
         false},
    };
    for (const testing::DiskTrouble trouble :
         {testing::DiskTrouble::ReadOnlyFolder, testing::DiskTrouble::FullDisk})
        for (const Case& c : cases) {
            // The add case is skipped in the read-only folder because its refusedByReadOnlyFolder
            // is false.
            if (trouble == testing::DiskTrouble::ReadOnlyFolder && !c.refusedByReadOnlyFolder)
                continue;
            std::string how;
            // A store that fails to open returns the setup-failure code rather than a Refused or
            // Stored code, so setup trouble shows up in the expectation below. The helper
            // describes the trouble in how for the failure message.
            const int code = testing::changeWithDiskTrouble(
                trouble, path(),
                [&](const std::string& file) {
                    TableStore store;
                    return store.open(file) ? c.change(store, trouble) : testing::kTroubleSetupFailed;
                },
                &how);
            EXPECT_EQ(code, Refused) << c.name << " (" << how << "): 1 means an error without the reason, 2 "
                                     << "a change reported done, 9x see failing_disk.h";
        }
    // The one favourite deleted next goes alone.
    EXPECT_EQ(deleteFavourites(m_store, {17}).deleted, 1);
    // C and B remain, newest first: no refused delete of 18 or 19 left a mark that this later
    // delete completed.
    EXPECT_EQ(formulas(listFavouritesOfKind(m_store, "二星计划")), (std::vector<std::string>{"C", "B"}));
}

// Thirty rounds each add a favourite and then save the kind's settings with one more row than
// before. The reopened store shows that neither kind of write overwrote the other on disk.
TEST_F(Favourites, AddsInterleavedWithKindSettingsSavesLoseNothing) {
    std::vector<FoundRowTexts> rows;
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(add("二星计划", "A+" + std::to_string(i)).outcome, FavouriteAdd::Outcome::Added);
        rows.push_back({"B*" + std::to_string(i), "90", "01234", "0", "1", "1", "0", "0"});
        PlanSettings settings;
        // Periods cycle through 1 to 9, so consecutive saves differ in more than the formula.
        settings.periods = std::to_string(i % 9 + 1);
        settings.formula = "ABCDE" + std::to_string(i);
        settings.codes = "5";
        settings.accuracy = "90";
        ASSERT_EQ(saveKindSettings(m_store, "二星计划", settings, rows), "");
    }
    TableStore reopened;
    ASSERT_TRUE(reopened.open(path())) << reopened.lastError();
    EXPECT_EQ(listFavouritesOfKind(reopened, "二星计划").size(), 30u);
    const KindSettingsLoad load = loadKindSettings(reopened, "二星计划");
    ASSERT_EQ(load.message, "");
    ASSERT_FALSE(load.settings.usesFallback());
    // The save of round 29 is the last one, and its formula wins.
    EXPECT_EQ(load.settings.settings->formula, "ABCDE29");
    // The thirty rows fit the two fields; a load lists them in reverse, as the list reads them back.
    ASSERT_EQ(load.rows.size(), 30u);
    // The row added last comes first.
    EXPECT_EQ(load.rows.front()[0], "B*29");
    EXPECT_EQ(load.rows.back()[0], "B*0");
}

// Runs `work(reportFd)` in a child and returns its pid; the child writes its reports to the pipe.
template <typename Work> pid_t reportingChild(int (&reports)[2], Work work) {
    // Returns -1 when the pipe cannot be made; a failed fork also gives -1, which the caller's
    // ASSERT_GT catches.
    if (::pipe(reports) != 0)
        return -1;
    const pid_t child = ::fork();
    // The child closes the read end and leaves through _exit with work's result, so the parent's
    // test framework does not run its exit handlers or tests a second time.
    if (child == 0) {
        ::close(reports[0]);
        ::_exit(work(reports[1]));
    }
    ::close(reports[1]);
    // The parent's copy of the write end is closed, so reading the pipe sees end of file once the
    // child has exited.
    return child;
}

// Reads to end of file, closes the descriptor and splits on '\n'; any text after the last newline
// is dropped as an unfinished line.
std::vector<std::string> reportLines(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// Returns false on a short or failed write, which each child turns into exit code 2.
bool report(int fd, const std::string& line) {
    const std::string text = line + "\n";
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// 1,000 changes from two processes at once: one keeps its store open for good and adds 500
// favourites (as the window does), the other opens the file for each change and adds and at once
// deletes 250 (as the engine does). Every change reported done is in the file and no record
// number is handed out twice; the store opened before them all sees the result.
TEST(FavouritesOfTwoProcesses, AddingAndDeletingAtOnceLoseNothing) {
    const testing::TempFolder folder(testing::memoryFolder()); // about locks, not disk speed
    const std::string file = folder.file("planbook.ini");
    std::string error;
    ASSERT_TRUE(writeSeedFile(file, error)) << error;
    TableStore openBefore;
    ASSERT_TRUE(openBefore.open(file)) << openBefore.lastError();
    const auto path = [&file] { return file; };

    int adderReports[2];
    // The adder keeps one store open for all 500 adds and reports each record number after its add
    // returns.
    const pid_t adder = reportingChild(adderReports, [&](int out) {
        TableStore store;
        if (!store.open(path()))
            return 1;
        for (int i = 0; i < 500; ++i) {
            const FavouriteAdd added =
                addFavourite(store, "定位计划", {"a" + std::to_string(i), "4", "5", "", 0, ""});
            if (added.outcome != FavouriteAdd::Outcome::Added ||
                !report(out, std::to_string(added.added.record)))
                return 2;
        }
        return 0;
    });
    int churnerReports[2];
    const pid_t churner = reportingChild(churnerReports, [&](int out) {
        // Each round opens one store for the add and, after the inner block has closed it, a
        // second store for the delete.
        for (int i = 0; i < 250; ++i) {
            std::int64_t number = 0;
            {
                TableStore store;
                const FavouriteAdd added =
                    store.open(path())
                        ? addFavourite(store, "二星计划", {"b" + std::to_string(i), "4", "5", "", 0, ""})
                        : FavouriteAdd{};
                if (added.outcome != FavouriteAdd::Outcome::Added ||
                    !report(out, std::to_string(added.added.record)))
                    return 2;
                number = added.added.record;
            }
            TableStore store;
            if (!store.open(path()) || deleteFavourites(store, {number}).deleted != 1)
                return 3;
        }
        return 0;
    });
    ASSERT_GT(adder, 0);
    ASSERT_GT(churner, 0);
    // Both pipes are read to end of file before waitpid; this returns only after each child has
    // exited or closed its write end.
    const std::vector<std::string> added = reportLines(adderReports[0]);
    const std::vector<std::string> churned = reportLines(churnerReports[0]);
    for (const pid_t child : {adder, churner}) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_EQ(added.size(), 500u);
    ASSERT_EQ(churned.size(), 250u);
    std::set<std::string> numbers(added.begin(), added.end());
    numbers.insert(churned.begin(), churned.end());
    // 750 different numbers: the 500 kept and the 250 deleted share none.
    EXPECT_EQ(numbers.size(), 750u) << "record numbers handed out twice";

    // Only the adder's favourites remain, newest first, so listed[i] holds a(499 - i) and the
    // number that child reported for it.
    const std::vector<Favourite> listed = listFavourites(openBefore);
    ASSERT_EQ(listed.size(), 500u);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].formula, "a" + std::to_string(499 - i));
        EXPECT_EQ(std::to_string(listed[i].record), added[499 - i]);
    }
    TableStore reader;
    ASSERT_TRUE(reader.open(path(), StoreAccess::ReadOnly)) << reader.lastError();
    // 516 = 16 seeded records + 500 kept favourites, and 767 = 17 + 750 numbers handed out.
    EXPECT_EQ(reader.recordCount(), 516);
    EXPECT_EQ(reader.header().nextNumber, 767);
}

TEST_F(Favourites, AProcessKilledWhileAddingLosesNoEarlierFavourite) {
    // A fixed seed makes the kill delays, 0 to 20 ms in usleep's microseconds, the same on every
    // run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delay(0, 20000);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        int added[2];
        ASSERT_EQ(::pipe(added), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(added[0]);
            TableStore store;
            if (!store.open(path()))
                ::_exit(1);
            // The child adds until it is killed; formulas carry the round number, so rounds never
            // collide.
            for (int i = 0;; ++i) {
                const std::string formula = std::to_string(round) + "-" + std::to_string(i);
                if (addFavourite(store, "五星计划", {formula, "4", "5", "五星计划", 0, ""}).outcome !=
                    FavouriteAdd::Outcome::Added)
                    ::_exit(1);
                // Reported only once the add has returned: from then on it must survive.
                const std::string line = formula + "\n";
                if (::write(added[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                    ::_exit(1);
            }
        }
        ::close(added[1]);
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that stopped on its own, through a failed add or write, exits with status 1 and
        // fails here.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        std::string reported;
        char buffer[4096];
        for (ssize_t n; (n = ::read(added[0], buffer, sizeof buffer)) > 0;)
            reported.append(buffer, static_cast<std::size_t>(n));
        ::close(added[0]);

        TableStore store;
        ASSERT_TRUE(store.open(path())) << store.lastError();
        const std::vector<Favourite> listed = listFavouritesOfKind(store, "五星计划");
        std::set<std::string> present;
        for (const Favourite& favourite : listed)
            present.insert(favourite.formula);
        // Every reported formula must be in the file; an add that was under way at the kill may or
        // may not be.
        for (std::size_t at = 0, end; (end = reported.find('\n', at)) != std::string::npos; at = end + 1)
            ASSERT_TRUE(present.count(reported.substr(at, end - at))) << reported.substr(at, end - at);
    }
}

} // namespace
} // namespace ql
