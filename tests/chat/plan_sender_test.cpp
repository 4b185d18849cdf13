/*
 * Tests sendPlan and renderPlanPicture against an in-memory window system and clipboard, with a
 * canvas that records every text it is asked to draw and marks that text's top-left pixel. Each
 * SendPlan test opens windows by title, puts something on the clipboard, calls send with title
 * rows and ticks, then checks what each window received, what the clipboard holds afterwards and
 * how often the post was read. The fixture's post is the plan with "\r\n" breaks, sent as text
 * unless a test sets asPicture.
 */
#include "chat/memory_window_system.h"
#include "chat/plan_sender.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// A canvas that marks the top-left pixel of every text in the text colour, so a picture shows
// where each line went and in which colours.
class MarkingCanvas : public PictureCanvas {
  public:
    // Repaints every pixel in the current background colour, keeping the width and height, instead
    // of dropping the picture.
    void clear() override { fill(); }
    void setPenColour(unsigned) override {}
    void line(int, int, int, int) override {}
    void setTextColour(unsigned colour) override { m_textColour = colour; }
    // Every call is recorded, even one outside the picture, so tests can compare the order and
    // positions of all lines; only an in-range position is marked.
    void text(int x, int y, std::string_view text) override {
        texts.push_back({x, y, std::string(text)});
        if (x >= 0 && x < m_picture.width && y >= 0 && y < m_picture.height)
            m_picture.pixels[static_cast<std::size_t>(y) * m_picture.width + x] = m_textColour;
    }
    void setBackgroundColour(unsigned colour) override { m_background = colour; }
    // The refill paints over any marks made earlier, so a text only leaves a mark when it is drawn
    // after the height is set.
    void setHeight(int pixels) override {
        m_picture.height = pixels;
        fill();
    }
    Picture picture() const override { return m_picture; }

    // Compared with the defaulted ==; PrintTo lets gtest show a mismatch as "x,y text".
    struct Text {
        int x, y;
        std::string text;
        bool operator==(const Text&) const = default;
        friend void PrintTo(const Text& t, std::ostream* out) { *out << t.x << "," << t.y << " " << t.text; }
    };
    std::vector<Text> texts;

  private:
    void fill() {
        m_picture.pixels.assign(static_cast<std::size_t>(m_picture.width) * m_picture.height, m_background);
    }
    // A picture starts kPictureWidth wide, 0 high and with no pixels until setHeight.
    Picture m_picture{kPictureWidth, 0, {}};
    unsigned m_background = 0;
    unsigned m_textColour = 0;
};

// Ends in "\r\n", which starts no fourth line, so it draws as three lines.
constexpr const char* kPlan = "青鸾 个位计划\r\n001-003期 12345 对\r\n004-006期 67890 准备...\r\n";

class SendPlan : public ::testing::Test {
  protected:
    // A fresh ChatDesktop is built on each call over the fixture's members. The lambda counts each
    // read and returns the post as it is at that moment, so a test may change post between sends.
    // The result is compared with the number of windows served.
    int send(const std::vector<ChatRow>& rows) {
        ChatDesktop desktop{windows, clipboard, canvas, {"TXGuiFoundation"}};
        return sendPlan(
            rows,
            [this] {
                ++reads;
                return post;
            },
            desktop);
    }
    std::vector<std::string> textsSentTo(WindowId window) const {
        std::vector<std::string> texts;
        for (const ChatMessage& message : windows.sent(window))
            texts.push_back(message.text);
        return texts;
    }

    MemoryClipboard clipboard;
    // Declared after clipboard on purpose: members are built in declaration order, so windows gets
    // an already constructed clipboard.
    MemoryWindowSystem windows{clipboard};
    MarkingCanvas canvas;
    // Text, as-picture flag, then text and background colour: the picture test expects 0x0000FF at
    // the text marks and 0x00FFFF everywhere else.
    PlanPost post{kPlan, false, 0x0000FF, 0x00FFFF};
    int reads = 0;
};

TEST_F(SendPlan, TextGoesToEveryTickedWindowAndTheClipboardTextComesBack) {
    const WindowId a = windows.open("A");
    const WindowId b = windows.open("B");
    const WindowId c = windows.open("C");
    clipboard.setText("用户复制的文字");
    EXPECT_EQ(send({{"A", true}, {"B", false}, {"C", true}}), 2);
    EXPECT_EQ(textsSentTo(a), std::vector<std::string>{kPlan});
    EXPECT_TRUE(windows.sent(b).empty());
    EXPECT_EQ(textsSentTo(c), std::vector<std::string>{kPlan});
    EXPECT_EQ(clipboard.text(), "用户复制的文字");
    EXPECT_FALSE(clipboard.picture());
    EXPECT_EQ(reads, 2); // the post is read once per served window
}

TEST_F(SendPlan, AnEmptyClipboardIsEmptyAgainAfterwards) {
    const WindowId a = windows.open("A");
    EXPECT_EQ(send({{"A", true}}), 1);
    EXPECT_EQ(textsSentTo(a), std::vector<std::string>{kPlan});
    EXPECT_EQ(clipboard.text(), "");
}

TEST_F(SendPlan, NoTickSendsNothingAndLeavesTheClipboardAlone) {
    windows.open("A");
    windows.open("B");
    // With nothing ticked, neither kind of post is read, drawn, pasted or put on the clipboard.
    for (const bool picture : {false, true}) {
        post.asPicture = picture;
        clipboard.setText("之前");
        EXPECT_EQ(send({{"A", false}, {"B", false}}), 0);
        EXPECT_EQ(send({}), 0);
        EXPECT_EQ(windows.deliveries(), 0);
        EXPECT_EQ(clipboard.text(), "之前");
        EXPECT_FALSE(clipboard.picture());
        EXPECT_EQ(reads, 0);
    }
}

TEST_F(SendPlan, ATitleWithoutWindowIsSkipped) {
    const WindowId a = windows.open("A");
    const WindowId gone = windows.open("B");
    const WindowId c = windows.open("C");
    windows.close(gone);
    clipboard.setText("之前");
    // "B" was closed and "X" never opened; both are passed over, so two of the four ticked rows
    // are served.
    EXPECT_EQ(send({{"A", true}, {"B", true}, {"X", true}, {"C", true}}), 2);
    EXPECT_EQ(textsSentTo(a), std::vector<std::string>{kPlan});
    EXPECT_TRUE(windows.sent(gone).empty());
    EXPECT_EQ(textsSentTo(c), std::vector<std::string>{kPlan});
    EXPECT_EQ(clipboard.text(), "之前");
}

TEST_F(SendPlan, AWindowClosingDuringTheSendIsSkipped) {
    const WindowId a = windows.open("A");
    const WindowId b = windows.open("B");
    const WindowId c = windows.open("C");
    // Runs before each paste, so b is found by its title but is gone when the paste arrives.
    windows.beforePaste = [&](WindowId window) {
        if (window == b)
            windows.close(b); // found, then closed before the paste reached it
    };
    clipboard.setText("之前");
    EXPECT_EQ(send({{"A", true}, {"B", true}, {"C", true}}), 2);
    EXPECT_EQ(textsSentTo(a), std::vector<std::string>{kPlan});
    EXPECT_TRUE(windows.sent(b).empty());
    EXPECT_EQ(textsSentTo(c), std::vector<std::string>{kPlan});
    EXPECT_EQ(clipboard.text(), "之前");
}

TEST_F(SendPlan, OfTwoWindowsWithOneTitleOnlyTheFirstReceives) {
    const WindowId first = windows.open("A");
    const WindowId second = windows.open("A");
    EXPECT_EQ(send({{"A", true}, {"A", false}}), 1);
    EXPECT_EQ(textsSentTo(first), std::vector<std::string>{kPlan});
    EXPECT_TRUE(windows.sent(second).empty());
    // Ticking both rows serves the first window twice.
    EXPECT_EQ(send({{"A", true}, {"A", true}}), 2);
    // One message from the first send plus two from the second, because both ticked rows lead to
    // the same first window.
    EXPECT_EQ(windows.sent(first).size(), 3u);
    EXPECT_TRUE(windows.sent(second).empty());
}

TEST_F(SendPlan, APictureIs434WideAnd14PixelsPerLineInTheTextColours) {
    const WindowId a = windows.open("A");
    const WindowId b = windows.open("B");
    post.asPicture = true;
    clipboard.setText("之前");
    EXPECT_EQ(send({{"A", true}, {"B", true}}), 2);

    // Three lines (the final line break starts no fourth): 434 x 42, as in the worked example.
    ASSERT_EQ(windows.sent(a).size(), 1u);
    const std::optional<Picture>& picture = windows.sent(a)[0].picture;
    ASSERT_TRUE(picture);
    EXPECT_EQ(windows.sent(a)[0].text, "");
    // Three lines of 14 pixels each: 3 × 14 = 42.
    EXPECT_EQ(picture->width, 434);
    EXPECT_EQ(picture->height, 42);
    // The canvas is drawn afresh for each window.
    const std::vector<MarkingCanvas::Text> lines = {
        {0, 0, "青鸾 个位计划"}, {0, 14, "001-003期 12345 对"}, {0, 28, "004-006期 67890 准备..."}};
    std::vector<MarkingCanvas::Text> twice = lines;
    twice.insert(twice.end(), lines.begin(), lines.end());
    // Both windows' three lines are recorded, at y = 0, 14 and 28, because the canvas's record is
    // kept across the windows of one send.
    EXPECT_EQ(canvas.texts, twice);
    EXPECT_EQ(picture->at(0, 0), 0x0000FFu);
    EXPECT_EQ(picture->at(0, 14), 0x0000FFu);
    EXPECT_EQ(picture->at(0, 28), 0x0000FFu);
    // The pixel right of the first mark and the very last pixel both stay in the background
    // colour.
    EXPECT_EQ(picture->at(1, 0), 0x00FFFFu);
    EXPECT_EQ(picture->at(433, 41), 0x00FFFFu);
    EXPECT_EQ(windows.sent(b), windows.sent(a));
    // The picture stays on the clipboard.
    EXPECT_EQ(clipboard.picture(), picture);
    EXPECT_EQ(clipboard.text(), "");
}

TEST_F(SendPlan, APictureForATitleWithoutWindowStillReachesTheClipboard) {
    post.asPicture = true;
    clipboard.setText("之前");
    // No window is served, so the count is 0, yet the picture is still drawn and left on the
    // clipboard.
    EXPECT_EQ(send({{"X", true}}), 0);
    ASSERT_TRUE(clipboard.picture());
    EXPECT_EQ(clipboard.picture()->height, 42);
    EXPECT_EQ(windows.deliveries(), 0);
}

// Height is 14 × the number of "\r\n"-separated lines, a final break adding none, and there are
// width × height pixels; "" gives height 0 and no pixels.
TEST(RenderPlanPicture, HeightFollowsTheLineCount) {
    const struct {
        const char* text;
        int height;
    } cases[] = {
        {"", 0},
        {"一行", 14},
        {"一行\r\n", 14},
        {"一\r\n二", 28},
        {"一\r\n\r\n三\r\n", 42}, // an empty line in the middle counts
        {"一\n二", 14},           // only "\r\n" breaks a line
    };
    for (const auto& c : cases) {
        MarkingCanvas canvas;
        // Drawn as a picture, in black text on white.
        const Picture picture = renderPlanPicture(canvas, {c.text, true, 0, 0xFFFFFF});
        EXPECT_EQ(picture.width, kPictureWidth) << c.text;
        EXPECT_EQ(picture.height, c.height) << c.text;
        EXPECT_EQ(picture.pixels.size(), static_cast<std::size_t>(kPictureWidth * c.height)) << c.text;
    }
}

} // namespace
} // namespace ql
