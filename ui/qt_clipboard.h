#pragma once
// The desktop's clipboard through Qt. Qt serves the X selection requests from the event loop, so
// it is used on the user-interface thread only.

#include "chat/clipboard.h"

class QImage;

namespace ql::ui {

class QtClipboard : public Clipboard {
  public:
    std::string text() const override;
    void setText(const std::string& utf8) override;
    // Offered to other programs in every image format Qt writes (PNG, BMP, ...).
    void setPicture(const Picture& picture) override;
};

// The picture as a Qt image (RGB32); a null image for an empty picture.
QImage toImage(const Picture& picture);

} // namespace ql::ui
