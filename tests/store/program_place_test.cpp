// Where the record file lives: beside a portable copy, else in the user's data folder.

#include "store/program_place.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ql {
namespace {

namespace fs = std::filesystem;

// In every case a portable place keeps its own folder. Otherwise an absolute XDG value wins, with
// a trailing slash dropped. A relative or empty XDG value falls back to home plus .local/share,
// with extra slashes on home dropped. Without an absolute value in either, the result is nullopt.
// Example: readOnly with "" and "/home/u//" gives "/home/u/.local/share/qingluan", while "data"
// with "home" gives nullopt.
TEST(RecordFolder, FollowsThePlaceAndTheEnvironment) {
    const ProgramPlace portable{"/home/u/qingluan", true, false};
    const ProgramPlace readOnly{"/opt/qingluan", false, false};
    // An installed place whose folder is writable is still not portable, so it follows the
    // environment like a read-only one.
    const ProgramPlace installed{"/usr/bin", true, true}; // root may write /usr/bin
    const ProgramPlace installedReadOnly{"/usr/bin", false, true};
    const struct {
        ProgramPlace place;
        const char* xdg;
        const char* home;
        std::optional<std::string> expected;
    } cases[] = {
        {portable, "/x/data", "/home/u", "/home/u/qingluan"},
        {portable, "", "", "/home/u/qingluan"},
        {readOnly, "/x/data", "/home/u", "/x/data/qingluan"},
        {readOnly, "/x/data/", "/home/u", "/x/data/qingluan"},
        {readOnly, "", "/home/u", "/home/u/.local/share/qingluan"},
        {readOnly, "", "/home/u//", "/home/u/.local/share/qingluan"},
        {readOnly, "relative/data", "/home/u", "/home/u/.local/share/qingluan"},
        {readOnly, "/", "/home/u", "/qingluan"},
        {readOnly, "", "/", "/.local/share/qingluan"},
        {readOnly, "", "", std::nullopt},
        {readOnly, "data", "home", std::nullopt},
        {installed, "/x/data", "/root", "/x/data/qingluan"},
        {installed, "", "/root", "/root/.local/share/qingluan"},
        {installedReadOnly, "", "/home/u", "/home/u/.local/share/qingluan"},
    };
    // The streamed text names the place and environment of a failing case, since the loop alone
    // would not say which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(recordFolder(c.place, c.xdg, c.home), c.expected)
            << c.place.folder << " writable " << c.place.folderWritable << " installed " << c.place.installed
            << " xdg '" << c.xdg << "' home '" << c.home << "'";
}

// Of the four combinations of writable and installed, only a writable folder that is not installed
// counts as a portable copy.
TEST(RecordFolder, OnlyAWritableFolderWithoutADesktopEntryIsPortable) {
    EXPECT_TRUE(isPortableCopy({"/a", true, false}));
    EXPECT_FALSE(isPortableCopy({"/a", false, false}));
    EXPECT_FALSE(isPortableCopy({"/a", true, true}));
    EXPECT_FALSE(isPortableCopy({"/a", false, true}));
}

// The probe reports a place as installed once qingluan.desktop exists in usr/share/applications
// beside the probed usr/bin. Until then the writable folder makes it portable.
TEST(ProgramPlaceProbe, FindsTheDesktopEntryOfAnInstalledLayout) {
    const testing::TempFolder root;
    const fs::path bin = root.path() / "usr" / "bin";
    fs::create_directories(bin);
    fs::create_directories(root.path() / "usr" / "share" / "applications");

    ProgramPlace place = probeProgramPlace(bin.string());
    EXPECT_EQ(place.folder, bin.string());
    EXPECT_TRUE(place.folderWritable);
    EXPECT_FALSE(place.installed);
    EXPECT_TRUE(isPortableCopy(place));

    // An empty file is enough, because only its presence changes the result.
    testing::writeFileBytes((root.path() / "usr" / "share" / "applications" / "qingluan.desktop").string(),
                            "");
    place = probeProgramPlace(bin.string());
    EXPECT_TRUE(place.installed);
    EXPECT_FALSE(isPortableCopy(place));
    // Another program's entry says nothing about this one.
    EXPECT_FALSE(probeProgramPlace((root.path() / "usr").string()).installed);
}

TEST(ProgramPlaceProbe, AFolderThisUserCannotWriteIsNotWritable) {
    const testing::TempFolder root;
    const fs::path folder = root.path() / "bin";
    fs::create_directories(folder);
    // The temporary root is opened to others for reading and entering, so that nobody in the child
    // can reach the folder below it.
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    if (::geteuid() != 0) {
        // A folder of mode 0500 refuses writing to its non-root owner. Owner rights are given back
        // before returning.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(probeProgramPlace(folder.string()).folderWritable);
        fs::permissions(folder, fs::perms::owner_all);
        return;
    }
    // Root writes every folder: the probe runs in a child that has become "nobody", to whom the
    // folder (root's, mode 0755) is read-only.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // As root the same folder is reported writable, which is why the refusal is checked in a
    // child.
    EXPECT_TRUE(probeProgramPlace(folder.string()).folderWritable);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Supplementary groups and the group id are dropped before the user id, because once the
        // process is no longer root it may change neither.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(probeProgramPlace(folder.string()).folderWritable ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: found writable, 2: could not become nobody";
}

// On success createFolderPath returns an empty string, and each folder it creates, the
// intermediate one included, gets exactly 0700; the mask 07777 also catches set-id and sticky
// bits. A folder that already exists keeps its mode: group read on data is set by hand and
// survives the second call.
TEST(CreateFolderPath, CreatesMissingFoldersPrivatelyAndKeepsExistingOnes) {
    const testing::TempFolder root;
    const fs::path target = root.path() / "data" / "qingluan";
    EXPECT_EQ(createFolderPath(target.string()), "");
    ASSERT_TRUE(fs::is_directory(target));
    for (const fs::path& made : {root.path() / "data", target}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
    fs::permissions(root.path() / "data",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(createFolderPath(target.string() + "/"), ""); // exists already: untouched
    EXPECT_EQ(fs::status(root.path() / "data").permissions() & fs::perms::group_read, fs::perms::group_read);
}

// Each error begins with a fixed message naming the path. In the case of a path through a plain
// file, the expected text ends at the colon, so only the prefix is pinned and the reason after it
// is left open.
TEST(CreateFolderPath, NamesTheFolderItCannotMake) {
    const testing::TempFolder root;
    testing::writeFileBytes(root.file("plain"), "x");
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {root.file("plain"), "无法建立文件夹“" + root.file("plain") + "”：同名的文件已经存在"},
        {root.file("plain") + "/qingluan", "无法建立文件夹“" + root.file("plain") + "/qingluan”："},
        {"relative/qingluan", "无法建立文件夹“relative/qingluan”：不是绝对路径"},
    };
    for (const auto& c : cases) {
        const std::string error = createFolderPath(c.path);
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.path;
        EXPECT_GT(error.size(), c.expected.size() - 1) << c.path;
    }
}

} // namespace
} // namespace ql
