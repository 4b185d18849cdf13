#include "cli/found_lines.h"
#include "cli/held_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ql::cli {
namespace {

// Output held in blocks comes out byte for byte as written, whatever the sizes of the writes and
// wherever they cross from one block into the next, with output made later in its place.
TEST(HeldOutput, GivesBackEveryWriteInOrderAcrossBlocks) {
    HeldOutput held;
    std::ostream out(&held);
    std::string expected;
    std::string piece;
    // Single characters, short writes, and writes longer than a whole block.
    for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, OutputBlock::kBytes - 3,
                                   std::size_t{1}, OutputBlock::kBytes + 11, std::size_t{500}}) {
        piece.assign(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            piece[i] = static_cast<char>('a' + (expected.size() + i) % 26);
        if (size == 1)
            out.put(piece[0]);
        else
            out.write(piece.data(), static_cast<std::streamsize>(size));
        expected += piece;
    }
    // Output made as it goes out comes in its place among the rest.
    held.writeLater([](std::ostream& later) { later << "made later"; });
    expected += "made later";
    out << 12345 << '\n';
    expected += "12345\n";
    std::ostringstream written;
    held.writeTo(written);
    EXPECT_EQ(written.str(), expected);

    std::ostringstream nothing;
    HeldOutput().writeTo(nothing);
    EXPECT_EQ(nothing.str(), "");

    // Only output made later, before anything else was written.
    HeldOutput onlyLater;
    onlyLater.writeLater([](std::ostream& later) { later << "first"; });
    std::ostream(&onlyLater) << " then";
    std::ostringstream both;
    onlyLater.writeTo(both);
    EXPECT_EQ(both.str(), "first then");
}

// Rows made for the tests: formulas of varying length, so that lines cross blocks anywhere.
FoundRow numberedRow(int i) {
    FoundRow row;
    row.formula = "A+" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), 'B');
    row.codes = "01234";
    row.accuracy = 90.5f;
    row.openDraws = i % 4;
    row.missStreak = i;
    return row;
}

std::string newestFirst(const std::vector<std::string>& lines) {
    std::string text;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        text += *line;
    return text;
}

// The search's rows go out newest first, also when they fill several blocks.
// Adds numbered rows until their lines fill `bytes`; returns the lines, oldest first.
std::vector<std::string> addRowsUntil(FoundLines& lines, std::size_t bytes) {
    std::vector<std::string> added;
    for (std::size_t filled = 0; filled < bytes;) {
        const FoundRow row = numberedRow(static_cast<int>(added.size()));
        lines.add(row);
        std::string line;
        appendRowLine(line, row);
        filled += line.size();
        added.push_back(std::move(line));
    }
    return added;
}

TEST(FoundLines, WritesEveryRowNewestFirstAcrossBlocks) {
    FoundLines lines;
    const std::vector<std::string> expected = addRowsUntil(lines, 3 * OutputBlock::kBytes);
    ASSERT_EQ(lines.count(), expected.size());
    std::ostringstream written;
    lines.writeNewestFirst(written);
    EXPECT_EQ(written.str(), newestFirst(expected));
}

// With room in memory for fewer blocks than the rows fill, the older blocks go to the temporary
// file, and the lines still go out newest first, byte for byte.
TEST(FoundLines, BeyondTheirBoundGoToATemporaryFileAndStillComeOutNewestFirst) {
    for (const std::size_t heldBlocks : {1u, 2u}) {
        SCOPED_TRACE(heldBlocks);
        FoundLines lines(false, heldBlocks * OutputBlock::kBytes);
        const std::vector<std::string> expected = addRowsUntil(lines, 5 * OutputBlock::kBytes + 12345);
        std::size_t bytes = 0;
        for (const std::string& line : expected)
            bytes += line.size();
        EXPECT_GE(lines.spilledBytes(), (4 - heldBlocks) * OutputBlock::kBytes);
        EXPECT_LE(lines.spilledBytes(), bytes - OutputBlock::kBytes * (heldBlocks - 1));
        std::ostringstream written;
        lines.writeNewestFirst(written);
        EXPECT_EQ(written.str(), newestFirst(expected));
    }
}

// Where no temporary file can be made, the row that needs one is refused with the reason, and the
// rows added before it all still go out.
TEST(FoundLines, ARowThatFindsNoRoomIsRefusedAndTheRowsBeforeItStay) {
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", "/nonexistent-folder-for-rows", 1);
    FoundLines lines(false, OutputBlock::kBytes);
    std::vector<std::string> expected;
    std::string error;
    for (int i = 0; error.empty(); ++i) {
        const FoundRow row = numberedRow(i);
        try {
            lines.add(row);
        } catch (const std::runtime_error& failure) {
            error = failure.what();
            break;
        }
        std::string line;
        appendRowLine(line, row);
        expected.push_back(line);
    }
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(error.rfind("cannot make a temporary file in /nonexistent-folder-for-rows: ", 0), 0u) << error;
    EXPECT_EQ(lines.count(), expected.size());
    std::ostringstream written;
    lines.writeNewestFirst(written);
    EXPECT_EQ(written.str(), newestFirst(expected));
}

// A row's line is its eight column texts as the list shows them, joined by tabs.
TEST(FoundLines, ALineIsTheRowsColumnTexts) {
    FoundRow row = numberedRow(7);
    row.accuracy = 2.0f / 3.0f * 100.0f;
    row.maxHitStreak = -5;
    row.hitStreak = 2147483647;
    row.maxMissStreak = -2147483647 - 1;
    std::string expected;
    for (int column = 0; column < kFoundColumns; ++column)
        expected += row.columnText(column) + (column + 1 < kFoundColumns ? "\t" : "\n");
    std::string line = "kept ";
    appendRowLine(line, row);
    EXPECT_EQ(line, "kept " + expected);
}

} // namespace
} // namespace ql::cli
