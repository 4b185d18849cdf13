#pragma once
// A message sink that keeps what the window would have shown.

#include "app/widgets/message_sink.h"

#include <QStringList>

namespace ql::app {

class RecordingMessages : public MessageSink {
  public:
    void show(const QString& text, const QString&) override { shown << text; }
    QStringList shown;
};

} // namespace ql::app
