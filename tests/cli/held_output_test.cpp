#include "cli/found_lines.h"
#include "cli/held_output.h"

#include <gtest/gtest.h>

#include <sstream>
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

// The search's rows go out newest first, also when they fill several blocks.
TEST(FoundLines, WritesEveryRowNewestFirstAcrossBlocks) {
    FoundLines lines;
    std::vector<std::string> expected;
    std::size_t bytes = 0;
    for (int i = 0; bytes < 3 * OutputBlock::kBytes; ++i) {
        FoundRow row;
        row.formula = "A+" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), 'B');
        row.codes = "01234";
        row.accuracy = 90.5f;
        row.openDraws = i % 4;
        row.missStreak = i;
        lines.add(row);
        std::string line;
        appendRowLine(line, row);
        bytes += line.size();
        expected.push_back(line);
    }
    ASSERT_EQ(lines.count(), expected.size());
    std::string newestFirst;
    for (auto line = expected.rbegin(); line != expected.rend(); ++line)
        newestFirst += *line;
    std::ostringstream written;
    lines.writeNewestFirst(written);
    EXPECT_EQ(written.str(), newestFirst);
}

} // namespace
} // namespace ql::cli
