/*
 * Checks the one-program-per-record-folder rule. A SingleInstance whose claim succeeds blocks
 * later claims on the same folder, including one made through a symbolic link, and a refused claim
 * makes the holder emit raiseRequested. The second test starts a full Application on a claimed
 * folder and has a second claimant fail through claimOrSay with kAlreadyRunningMessage. It then
 * checks that the first program's start window stays visible and its favourites window still
 * works.
 */
#include "app/application.h"
#include "app/single_instance.h"
#include "app/windows/favourites_window.h"
#include "app/windows/start_window.h"
#include "pump_events.h"
#include "recording_messages.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

TEST(SingleInstance, OneProgramPerRecordFolderWhicheverWayItIsNamed) {
    QTemporaryDir folder;
    QTemporaryDir otherFolder;
    // QFile::link makes a symbolic link on Unix, so throughLink names the claimed folder by
    // another path.
    ASSERT_TRUE(QFile::link(folder.path(), otherFolder.filePath("link")));
    {
        SingleInstance first(folder.path());
        ASSERT_TRUE(first.claim());
        // The spy exists before the second claim. The raise request arrives later and is awaited
        // with pumpUntil, which lets the event loop deliver it.
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        SingleInstance second(folder.path());
        EXPECT_FALSE(second.claim());
        EXPECT_TRUE(test::pumpUntil([&] { return raised.count() == 1; }, 5000));
        SingleInstance throughLink(otherFolder.filePath("link"));
        EXPECT_FALSE(throughLink.claim());
        // otherFolder itself is a different folder, so its claim succeeds even though it holds the
        // link.
        SingleInstance elsewhere(otherFolder.path());
        EXPECT_TRUE(elsewhere.claim());
    }
    // The lock ends with the program that held it.
    SingleInstance later(folder.path());
    EXPECT_TRUE(later.claim());
}

// A second program on the record file of a running one says so and ends; the running one comes
// to the front and goes on as before.
TEST(SingleInstance, ASecondProgramSaysSoAndTheFirstKeepsWorking) {
    QTemporaryDir folder;
    RecordingMessages firstMessages;
    SingleInstance firstInstance(folder.path());
    ASSERT_TRUE(firstInstance.claim());
    QSignalSpy raised(&firstInstance, &SingleInstance::raiseRequested);
    // Connecting raiseVisibleWindows makes the request act on the first program's windows, whose
    // visibility is checked below.
    QObject::connect(&firstInstance, &SingleInstance::raiseRequested, &raiseVisibleWindows);
    Application first(folder.path(), firstMessages, ServerAddresses::fromBuild(), false);
    ASSERT_TRUE(first.start());

    RecordingMessages secondMessages;
    SingleInstance secondInstance(folder.path());
    EXPECT_FALSE(claimOrSay(secondInstance, secondMessages));
    EXPECT_EQ(secondMessages.shown, QStringList{kAlreadyRunningMessage});
    ASSERT_TRUE(test::pumpUntil([&] { return raised.count() == 1; }, 5000));
    EXPECT_TRUE(first.startWindow().isVisible());

    first.openFavourites();
    ASSERT_NE(first.favourites(), nullptr);
    // Clicking keep and getting the favourites message proves the first program still handles its
    // windows after the refused second start.
    first.favourites()->keep->click();
    EXPECT_TRUE(firstMessages.shown.contains("公式已收藏完成。"))
        << firstMessages.shown.join("; ").toStdString();
}

} // namespace
} // namespace ql::app
