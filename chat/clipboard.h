#pragma once
// The desktop's clipboard as the program uses it: the copy buttons put texts there, the chat
// sender pastes through it. The window supplies the real one; tests read a memory one.

#include "chat/picture.h"

#include <optional>
#include <string>

namespace ql {

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // The text on the clipboard (UTF-8); empty when it holds none.
    virtual std::string text() const = 0;
    virtual void setText(const std::string& utf8) = 0;
    // Replaces the content by the picture; the clipboard then holds no text.
    virtual void setPicture(const Picture& picture) = 0;
};

// A clipboard of this process alone, for tests and for runs without a desktop. Like the desktop's,
// it holds either a text or a picture.
class MemoryClipboard : public Clipboard {
  public:
    std::string text() const override { return m_text; }
    void setText(const std::string& utf8) override {
        m_text = utf8;
        m_picture.reset();
    }
    void setPicture(const Picture& picture) override {
        m_text.clear();
        m_picture = picture;
    }

    const std::optional<Picture>& picture() const { return m_picture; }

  private:
    std::string m_text;
    std::optional<Picture> m_picture;
};

} // namespace ql
