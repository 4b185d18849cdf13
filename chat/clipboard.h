#pragma once
// The desktop's clipboard as the program uses it: the copy buttons put texts there, the chat
// sender pastes through it. The window supplies the real one; tests read a memory one.

#include <string>

namespace ql {

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // The text on the clipboard (UTF-8); empty when it holds none.
    virtual std::string text() const = 0;
    virtual void setText(const std::string& utf8) = 0;
};

// A clipboard of this process alone, for tests and for runs without a desktop.
class MemoryClipboard : public Clipboard {
  public:
    std::string text() const override { return m_text; }
    void setText(const std::string& utf8) override { m_text = utf8; }

  private:
    std::string m_text;
};

} // namespace ql
