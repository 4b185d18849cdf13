/*
 * Drives the Application object end to end in a temporary folder. Each test builds it from a
 * folder path and a RecordingMessages that collects every message shown, calls start(), and then
 * checks the record file planbook.ini, the messages and which windows are visible. The tests cover
 * a first start that writes the file, a damaged file that stops the start, and a file cut short
 * that is backed up and repaired. They also check the finished signal when either window closes,
 * and the single favourites window that closes with the main window.
 */
#include "app/application.h"
#include "app/version.h"
#include "app/widgets/link_label.h"
#include "app/windows/favourites_window.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "recording_messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

TEST(Application, FirstStartInAnEmptyFolderCreatesTheRecordFileAndShowsOnlyTheStartWindow) {
    QTemporaryDir folder;
    RecordingMessages messages;
    Application program(folder.path(), messages);
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(messages.shown.isEmpty());
    // A first start writes a complete record file of 42212 bytes. The repair test below relies on
    // this size: it cuts one byte and expects a 42211-byte backup.
    EXPECT_EQ(QFileInfo(folder.filePath("planbook.ini")).size(), 42212);
    EXPECT_FALSE(program.mainWindow().isVisible());
    EXPECT_TRUE(program.startWindow().isVisible());
    // The title carries the version suffix and equals the free windowTitle() function, so the two
    // cannot drift apart.
    EXPECT_TRUE(program.mainWindow().windowTitle().endsWith(" V2.9.5"));
    EXPECT_EQ(program.mainWindow().windowTitle(), windowTitle());
}

TEST(Application, ADamagedRecordFileShowsTheMessageAndStartsNothing) {
    QTemporaryDir folder;
    QFile damaged(folder.filePath("planbook.ini"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Content that is not a record file at all, so start() must refuse it instead of repairing it.
    damaged.write("not a record file");
    damaged.close();
    RecordingMessages messages;
    Application program(folder.path(), messages);
    EXPECT_FALSE(program.start());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("配置文件读入失败：")) << messages.shown[0].toStdString();
    // The fixed prefix alone does not pass: some reason text must follow it.
    EXPECT_GT(messages.shown[0].size(), QString("配置文件读入失败：").size());
    EXPECT_FALSE(program.startWindow().isVisible());
    EXPECT_FALSE(program.mainWindow().isVisible());
}

TEST(Application, ARecordFileCutShortIsBackedUpRepairedAndReported) {
    QTemporaryDir folder;
    {
        // This program writes a fresh file and is destroyed at the end of the block, before the
        // file is cut.
        RecordingMessages first;
        Application program(folder.path(), first);
        ASSERT_TRUE(program.start());
    }
    QFile file(folder.filePath("planbook.ini"));
    ASSERT_TRUE(file.resize(file.size() - 1)); // the last record loses its last byte
    RecordingMessages messages;
    Application program(folder.path(), messages);
    ASSERT_TRUE(program.start());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("已修复")) << messages.shown[0].toStdString();
    // Exactly one backup named after the record file must exist, and the message names it so the
    // user can find it.
    const QStringList backups = QDir(folder.path()).entryList({"planbook.ini.bak*"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains(backups[0]));
    EXPECT_EQ(QFileInfo(folder.filePath(backups[0])).size(), 42211); // the file as it was
    EXPECT_TRUE(program.startWindow().isVisible());
}

TEST(Application, ClosingTheMainWindowSavesTheSettingsAndEnds) {
    QTemporaryDir folder;
    RecordingMessages messages;
    {
        Application program(folder.path(), messages);
        ASSERT_TRUE(program.start());
        QSignalSpy finished(&program, &Application::finished);
        // The formula box value must reach the file when the main window closes, because the
        // second Application below reads it back.
        program.mainWindow().control<QLineEdit>("计划公式编辑框")->setText("ABCDE9");
        program.mainWindow().show();
        program.mainWindow().close();
        EXPECT_EQ(finished.count(), 1);
    }
    // The same RecordingMessages serves both programs, so the emptiness check at the end covers
    // both starts.
    Application again(folder.path(), messages);
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.mainWindow().control<QLineEdit>("计划公式编辑框")->text(), "ABCDE9");
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The frameless start window closed from the window manager must not leave a process without a
// window behind.
TEST(Application, ClosingTheStartWindowEndsTheProgramAsItsExitButtonDoes) {
    QTemporaryDir folder;
    RecordingMessages messages;
    Application program(folder.path(), messages);
    ASSERT_TRUE(program.start());
    QSignalSpy finished(&program, &Application::finished);
    program.startWindow().close();
    EXPECT_EQ(finished.count(), 1);
    // The exit button emits finished a second time, so a close from the window manager and the
    // button end the program alike.
    program.startWindow().exit->click();
    EXPECT_EQ(finished.count(), 2);
}

TEST(Application, TheFavouritesLinkOpensOneFavouritesWindowThatClosesWithTheProgram) {
    QTemporaryDir folder;
    RecordingMessages messages;
    Application program(folder.path(), messages);
    ASSERT_TRUE(program.start());
    auto* link = program.mainWindow().control<LinkLabel>("搜索新公式超级链接框1");
    emit link->clicked();
    FavouritesWindow* first = program.favourites();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "收藏公式管理");
    emit link->clicked();
    EXPECT_EQ(program.favourites(), first); // the open window comes to the front, no second one
    program.mainWindow().show();
    program.mainWindow().close();
    // After the main window closes, the program no longer holds a favourites window.
    EXPECT_EQ(program.favourites(), nullptr);
}

} // namespace
} // namespace ql::app
