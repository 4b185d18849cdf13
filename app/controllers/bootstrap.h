#pragma once
// The start window's work: remote settings through the query page, network time, the adverts and
// the first history load, then the enter button. A newer version on the server hands over to the
// self-update instead.

#include "net/network_time.h"
#include "net/remote_query.h"
#include "ui/worker.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace ql::app {

class DrawClockController;
class HistoryController;
class MainWindow;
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

class Bootstrap : public QObject {
    Q_OBJECT
  public:
    Bootstrap(StartWindow& start, MainWindow& main, HistoryController& history, DrawClockController& clock,
              MessageSink& messages, BootstrapServices services);
    ~Bootstrap() override; // stops its workers first

    // Starts the bootstrap worker (again, after a failure, from the retry button).
    void start();
    // Cancels the bootstrap and advert workers and waits until they have ended.
    void stop();
    // After an update that could not be verified: the adverts and the history load as with the
    // server's own version, and the enter button comes.
    void continueWithCurrentVersion();

    // Whether the advert loader has been started and not yet ended.
    bool advertsLoading() const { return m_advertWorker.running(); }

    const std::string& updateUrl() const { return m_updateUrl; }
    const std::string& serverVersion() const { return m_serverVersion; }

  signals:
    // The server has another version: the self-update takes over the start window.
    void updateRequested(QString url, QString version);

  private:
    void bootstrap(const ui::UiHandover& ui);
    void loadForEntry(const ui::UiHandover& ui);
    void loadAdverts(const ui::UiHandover& ui, const std::string& advertList,
                     const std::string& networkTimeText);
    void enter();
    // Both loads must be in before the user may enter; the later of the two enables the button.
    void historyReady();
    void advertsReady();

    StartWindow& m_start;
    MainWindow& m_main;
    HistoryController& m_history;
    DrawClockController& m_clock;
    MessageSink& m_messages;
    BootstrapServices m_services;
    std::string m_updateUrl;
    std::string m_serverVersion;
    bool m_historyLoaded = false; // the first history load has ended
    bool m_advertsLoaded = false; // the advert loader has ended
    std::string m_advertList;      // of the settings query, for the adverts once entry is near
    std::string m_networkTimeText; // of the start-up time, the adverts' expiry is measured against
    ui::WorkerSlot m_worker;
    ui::WorkerSlot m_advertWorker;
};

} // namespace ql::app
