#pragma once
// The desktop's clipboard through Qt. Qt serves the X selection requests from the event loop, so
// it is used on the user-interface thread only.

#include "chat/clipboard.h"

namespace ql::ui {

class QtClipboard : public Clipboard {
  public:
    std::string text() const override;
    void setText(const std::string& utf8) override;
};

} // namespace ql::ui
