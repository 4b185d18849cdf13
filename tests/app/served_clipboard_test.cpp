// The chat sender's clipboard where the program serves the X11 clipboard itself: what it offers
// for a text and a picture, and which text it reports as the earlier one.

#include "ui/qt_clipboard.h"
#include "ui/served_clipboard.h"

#include <QImage>
#include <gtest/gtest.h>

namespace ql::ui {
namespace {

class RecordingSelection : public SelectionOwner {
  public:
    void offer(std::vector<ClipboardFormat> formats) override {
        offers.push_back(std::move(formats));
        held = true;
    }
    bool holdsClipboard() override { return held; }

    std::vector<std::vector<ClipboardFormat>> offers;
    bool held = false;
};

Picture twoColours() {
    Picture picture{3, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000, 0x123456}};
    return picture;
}

TEST(ServedClipboard, ATextIsOfferedAsUtf8AndReadBackWhileHeld) {
    auto owned = std::make_unique<RecordingSelection>();
    RecordingSelection& selection = *owned;
    MemoryClipboard desktop;
    desktop.setText("桌面上的文字");
    ServedClipboard clipboard(std::move(owned), desktop);
    EXPECT_EQ(clipboard.text(), "桌面上的文字"); // nothing offered yet: the desktop's

    clipboard.setText("计划 12345");
    ASSERT_EQ(selection.offers.size(), 1u);
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"})
        EXPECT_NE(std::find(selection.offers[0].begin(), selection.offers[0].end(),
                            ClipboardFormat{target, "计划 12345"}),
                  selection.offers[0].end())
            << target;
    EXPECT_EQ(clipboard.text(), "计划 12345");

    // Another program took the clipboard: its text is read from the desktop again.
    selection.held = false;
    EXPECT_EQ(clipboard.text(), "桌面上的文字");
}

TEST(ServedClipboard, APictureIsOfferedAsPngAndBmpOfThatPictureAndHoldsNoText) {
    auto owned = std::make_unique<RecordingSelection>();
    RecordingSelection& selection = *owned;
    MemoryClipboard desktop;
    ServedClipboard clipboard(std::move(owned), desktop);
    clipboard.setText("先前的文字");
    clipboard.setPicture(twoColours());
    ASSERT_EQ(selection.offers.size(), 2u);
    const std::vector<ClipboardFormat>& formats = selection.offers[1];
    ASSERT_EQ(formats.size(), 2u);
    const QImage expected = toImage(twoColours());
    for (const ClipboardFormat& format : formats) {
        SCOPED_TRACE(format.target);
        ASSERT_TRUE(format.target == "image/png" || format.target == "image/bmp");
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(format.bytes.data()),
                                         static_cast<int>(format.bytes.size()),
                                         format.target == "image/png" ? "PNG" : "BMP"));
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), expected);
    }
    EXPECT_EQ(clipboard.text(), ""); // a picture holds no text
}

} // namespace
} // namespace ql::ui
