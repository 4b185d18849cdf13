#pragma once
// The clipboard the chat sender uses where the program serves the X11 clipboard itself (a Wayland
// window beside X11 chat windows): what it puts there goes to the selection owner in the formats
// pasting programs ask for; what was there before is read from the desktop's own clipboard.

#include "chat/clipboard.h"
#include "chat/selection_owner.h"

#include <memory>
#include <vector>

namespace ql::ui {

// The formats of a text (UTF-8) and of a picture (PNG and BMP) as the selection offers them.
std::vector<ClipboardFormat> textFormats(const std::string& utf8);
std::vector<ClipboardFormat> pictureFormats(const Picture& picture);

class ServedClipboard : public Clipboard {
  public:
    // `desktop` is the toolkit's clipboard, read while the selection holds no offer of ours.
    ServedClipboard(std::unique_ptr<SelectionOwner> selection, Clipboard& desktop);

    // The last text offered while the selection still holds it (empty after a picture); otherwise
    // the desktop's, which also reaches this program's own offers through the compositor.
    std::string text() const override;
    void setText(const std::string& utf8) override;
    void setPicture(const Picture& picture) override;

    SelectionOwner& selection() { return *m_selection; }

  private:
    std::unique_ptr<SelectionOwner> m_selection;
    Clipboard& m_desktop;
    std::string m_text;
};

} // namespace ql::ui
