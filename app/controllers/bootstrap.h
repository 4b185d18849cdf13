#pragma once
// The start window's work: remote settings through the query page, network time, the adverts and
// the first history load, then the enter button. A newer version on the server hands over to the
// self-update instead. Each step runs on a worker that delivers what it read; the start window and
// the models change on the user-interface thread, which starts the next step.

#include "net/network_time.h"
#include "net/remote_query.h"
#include "ui/worker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace ql::app {

class Adverts;
class DrawClockController;
class HistoryController;
class MessageSink;
class StartWindow;

inline const QString kStatusConnecting = QStringLiteral("正在连接服务器...");
inline const QString kStatusNewVersion = QStringLiteral("软件已有新版本，准备更新");
inline const QString kStatusLoadingHistory = QStringLiteral("正在导入开奖记录...");
inline const QString kStatusReadyWaiting = QStringLiteral("初始化完成，准备登陆");
inline const QString kStatusReadyHistoryLast = QStringLiteral("初始化完成，请进入计划系统");
inline const QString kStatusReadyAdvertsLast = QStringLiteral("初始化完成，请进入计划软件");
// When the server gives no settings the program says so and offers a retry instead of updating.
inline const QString kStatusNoServer = QStringLiteral("无法连接服务器，请检查网络后点击“重试”");

inline const std::string kSettingsQuery = "select 版本号,更新URL,备用1,首页底部 from BZ where id=1";

struct BootstrapServices {
    std::shared_ptr<HttpClient> client;
    QueryConfig query;
    TimeServiceUrls timeServices;
    std::function<DateTime()> clock = localNow;
    bool selfUpdate = true; // false for an installed copy: a newer version is announced, not downloaded
};

// What the settings query and the start-up's network time give.
struct BootstrapStep {
    bool reached = false;      // the server gave its settings
    std::string failure;       // why not, when it did not
    std::string serverVersion; // 版本号
    std::string updateUrl;     // 更新URL
    std::string notice;        // 备用1: shown in 编辑框 until a plan runs
    std::string advertList;    // 首页底部
    NetworkTime time;
};

// The settings query, then the network time, its status texts told to `status` as they come.
// Nothing after a query that failed or was cancelled. Safe on a worker thread.
BootstrapStep readStartupSettings(const BootstrapServices& services, const CancellationToken& token,
                                  const std::function<void(std::string_view)>& status);

class Bootstrap : public QObject {
    Q_OBJECT
  public:
    // Drives the start window, fills `adverts` and shows `mainWindow` when the user enters.
    Bootstrap(StartWindow& start, QWidget& mainWindow, Adverts& adverts, HistoryController& history,
              DrawClockController& clock, MessageSink& messages, BootstrapServices services);
    ~Bootstrap() override; // stops its workers first

    // Starts the bootstrap worker (again, after a failure, from the retry button).
    void start();
    // Cancels every step under way without waiting for its worker: nothing of it changes a window
    // or a model afterwards (the start window has been closed).
    void cancel();
    // Cancels the bootstrap and advert workers and waits until they have ended.
    void stop();
    // After an update that could not be verified: the adverts and the history load as with the
    // server's own version, and the enter button comes; nothing once the start-up was cancelled.
    void continueWithCurrentVersion();

    // Whether the advert loader has been started and not yet ended.
    bool advertsLoading() const { return m_advertWorker.running(); }
    // No worker of the start-up runs any more, not even one cancelled a moment ago.
    bool idle() const { return m_worker.idle() && m_advertWorker.idle(); }

    const std::string& updateUrl() const { return m_updateUrl; }
    const std::string& serverVersion() const { return m_serverVersion; }

  signals:
    // The server has another version: the self-update takes over the start window.
    void updateRequested(QString url, QString version);
    // The server's notice, for 编辑框 until a plan runs.
    void noticeRead(const QString& notice);

  private:
    // On the worker: the settings and the time, then what follows from the server's version.
    void readSettings(const ui::WorkerLink& link, const BootstrapServices& services);
    // On the user-interface thread, each after the one before it has taken effect.
    void settingsRead(const BootstrapStep& step);
    void startEntryLoads();
    void enter();
    // Both loads must be in before the user may enter; the later of the two enables the button.
    void historyReady();
    void advertsReady();

    StartWindow& m_start;
    QWidget& m_mainWindow;
    Adverts& m_adverts;
    HistoryController& m_history;
    DrawClockController& m_clock;
    MessageSink& m_messages;
    BootstrapServices m_services;
    std::string m_updateUrl;
    std::string m_serverVersion;
    bool m_historyLoaded = false;  // the first history load has ended
    bool m_advertsLoaded = false;  // the advert loader has ended
    bool m_cancelled = false;      // the start window has been closed
    std::string m_advertList;      // of the settings query, for the adverts once entry is near
    std::string m_networkTimeText; // of the start-up time, the adverts' expiry is measured against
    ui::WorkerSlot m_worker;
    ui::WorkerSlot m_advertWorker;
};

} // namespace ql::app
