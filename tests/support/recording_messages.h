#pragma once
// A message sink that keeps what the window would have shown.

#include "app/widgets/message_sink.h"

#include <QStringList>

namespace ql::app {

class RecordingMessages : public MessageSink {
  public:
    void show(const QString& text, const QString&) override { shown << text; }
    // Questions are kept apart from messages and answered with `answer`.
    bool ask(const QString& text, const QString&) override {
        asked << text;
        return answer;
    }
    QStringList shown;
    QStringList asked;
    bool answer = false;
};

} // namespace ql::app
