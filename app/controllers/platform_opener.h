#pragma once
// The recommended platform: 超级链接框7 opens the platform window, the 推荐平台 query runs on a
// worker while the window stays live, and the window then shows the platform's pages.

#include "app/platform/platform_view.h"
#include "net/remote_query.h"
#include "ui/worker.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ql::app {

class MessageSink;

inline const std::string kPlatformQuery = "select 推荐平台 from BZ where id=1";
inline const QString kPlatformQuerying = QStringLiteral("正在读取推荐平台...");
inline const QString kPlatformQueryFailed = QStringLiteral("无法读取推荐平台，请稍后重新打开本窗口");
inline const QString kPlatformUnavailable = QStringLiteral("购彩平台窗口无法打开：");

// The 推荐平台 field: home address, sign-up address and notice separated by "*". With fewer than
// three parts there is nothing to show and every part is empty.
PlatformPages platformPages(std::string_view field);

// What the 推荐平台 query gave: the platform's pages, or nothing when the server did not answer.
struct PlatformAnswer {
    bool answered = false;
    PlatformPages pages;
};

// Runs the 推荐平台 query; safe on a worker thread.
PlatformAnswer readPlatformPages(HttpTransport& client, const QueryConfig& config,
                                 const CancellationToken& token);

// Creates a hidden platform window, or says why it cannot (in `error`).
using PlatformWindowFactory = std::function<PlatformView*(QString& error)>;

class PlatformOpener : public QObject {
    Q_OBJECT
  public:
    PlatformOpener(PlatformWindowFactory factory, std::shared_ptr<HttpTransport> client, QueryConfig query,
                   MessageSink& messages);
    ~PlatformOpener() override; // stops the query and closes the window

    // Shows the window and starts its query; a window already open comes to the front instead.
    void open();
    // Cancels the query and waits for its worker (the program is ending).
    void stop();

    // The open window, or nullptr.
    PlatformView* window() const { return m_widget ? m_window : nullptr; }

  private:
    void showAnswer(const PlatformAnswer& answer);

    PlatformWindowFactory m_factory;
    std::shared_ptr<HttpTransport> m_client;
    QueryConfig m_query;
    MessageSink& m_messages;
    PlatformView* m_window = nullptr;
    QPointer<QWidget> m_widget; // the window's widget: null once the window has gone
    ui::WorkerSlot m_worker;
};

} // namespace ql::app
