#pragma once
// The program's start-up and shutdown: the record file, the windows and their controllers.

#include "app/bootstrap.h"
#include "app/draw_controller.h"
#include "app/main_window.h"
#include "app/message_sink.h"
#include "app/plan_kind_controller.h"
#include "app/start_window.h"
#include "app/update_download.h"
#include "store/program_place.h"
#include "store/table_store.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ql::app {

inline const QString kStoreFileName = QString::fromUtf8(kRecordFileName.data(), kRecordFileName.size());
inline const QString kStoreOpenFailedMessage = QStringLiteral("配置文件读入失败：");

// Where the program finds the maker's server; the build's addresses unless a test gives others.
struct ServerAddresses {
    std::string dataEndpoint;
    QueryConfig query;
    TimeServiceUrls timeServices;
    std::string caFile; // certificates trusted for HTTPS instead of the system's, when set
    static ServerAddresses fromBuild();
};

class Application : public QObject {
    Q_OBJECT
  public:
    // Message boxes go to `messages`; the program passes modal boxes, tests a recorder. Without
    // `selfUpdate` (an installed copy) a newer server version is only announced, never downloaded.
    Application(QString runDirectory, MessageSink& messages,
                ServerAddresses addresses = ServerAddresses::fromBuild(), bool selfUpdate = true);
    ~Application() override;

    // Start-up in order: hidden main window with its title, the record file created from the seed
    // when missing and opened, the start window, the settings of 定位计划. False when the record
    // file cannot be opened (the message has been shown; the program ends with code 0).
    bool start();

    MainWindow& mainWindow() { return m_main; }
    StartWindow& startWindow() { return m_start; }
    TableStore& store() { return m_store; }
    DrawController* draws() { return m_draws.get(); }
    Bootstrap* bootstrap() { return m_bootstrap.get(); }

    // Saves the current kind's settings; the main window's closing calls it before the program ends.
    void shutDown();

  signals:
    void finished();

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void startUpdate(const QString& url, const QString& version);

    QString m_runDirectory;
    MessageSink& m_messages;
    ServerAddresses m_addresses;
    bool m_selfUpdate;
    std::unique_ptr<HttpClient> m_client;
    TableStore m_store;
    MainWindow m_main;
    StartWindow m_start;
    std::unique_ptr<PlanKindController> m_planKinds;
    std::unique_ptr<DrawController> m_draws;
    std::unique_ptr<Bootstrap> m_bootstrap;
    SpawnLauncher m_launcher;
    std::unique_ptr<UpdateDownload> m_update;
    bool m_shutDown = false;
};

// The window title: the deciphered prefix, " V" and the version text.
QString windowTitle();

} // namespace ql::app
