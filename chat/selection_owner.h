#pragma once
// The desktop's clipboard served by this program itself: where the toolkit's clipboard cannot
// reach the chat windows (a Wayland window beside X11 chat windows), the program offers the
// content to the X11 side in the formats pasting programs ask for.

#include <string>
#include <vector>

namespace ql {

// One form of the content: the name a pasting program asks for ("UTF8_STRING", "image/png") and
// the bytes it gets.
struct ClipboardFormat {
    std::string target;
    std::string bytes;
    bool operator==(const ClipboardFormat&) const = default;
};

class SelectionOwner {
  public:
    virtual ~SelectionOwner() = default;
    // Takes the clipboard with the content in these formats; they are answered until another
    // program takes it.
    virtual void offer(std::vector<ClipboardFormat> formats) = 0;
    // Whether the clipboard still holds this program's last offer.
    virtual bool holdsClipboard() = 0;
};

} // namespace ql
