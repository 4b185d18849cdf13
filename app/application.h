#pragma once
// The program's start-up and shutdown: the record file, the windows and the controllers that
// drive them. It composes them and nothing else.

#include "app/chat_settings.h"
#include "app/controllers/update_download.h"
#include "net/network_time.h"
#include "net/remote_query.h"
#include "store/program_place.h"
#include "store/table_store.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ql {
class Clipboard;
class HttpClient;
} // namespace ql

namespace ql::app {

class Adverts;
class Bootstrap;
class ChatSender;
class ClockCalibration;
class DataSourceLinks;
class DrawClockController;
class HistoryController;
class FavouritesWindow;
class FormulaSearchController;
class MainWindow;
class MainWindowLinks;
class MessageSink;
class PlanKindController;
class PlanRunController;
class PlatformModule;
class PlatformOpener;
class StartWindow;

inline const QString kStoreFileName = QString::fromUtf8(kRecordFileName.data(), kRecordFileName.size());
inline const QString kStoreOpenFailedMessage = QStringLiteral("配置文件读入失败：");
inline const QString kNoGbkMessage = QStringLiteral("本机不能转换GBK文字，程序无法运行：");

// Where the program finds the maker's server; the build's addresses unless a test gives others.
struct ServerAddresses {
    std::string dataEndpoint;
    QueryConfig query;
    TimeServiceUrls timeServices;
    std::string caFile;         // certificates trusted for HTTPS instead of the system's, when set
    std::string serviceAddress; // the customer-service page
    // The Ed25519 key updates from this server are signed with (64 hexadecimal digits); empty when
    // the build trusts none.
    std::string updatePublicKeyHex;
    static ServerAddresses fromBuild();
};

class Application : public QObject {
    Q_OBJECT
  public:
    // Message boxes go to `messages`; the program passes modal boxes, tests a recorder. Without
    // `selfUpdate` (an installed copy) a newer server version is only announced, never downloaded.
    Application(QString runDirectory, MessageSink& messages,
                ServerAddresses addresses = ServerAddresses::fromBuild(), bool selfUpdate = true);
    // Every worker is stopped before any window or controller goes away.
    ~Application() override;

    // Start-up in order: hidden main window with its title, the record file created from the seed
    // when missing and opened, the start window, the settings of 定位计划. False when the record
    // file cannot be opened (the message has been shown; the program ends with code 0).
    bool start();
    // Where the platform window's module is; beside the program unless a test gives another.
    void setPlatformModule(const QString& path) { m_platformModulePath = path; }
    // The chat window classes (the user's setting); the build's default unless given before start().
    void setChatClasses(ChatClassSetting chatClasses) { m_chatClasses = std::move(chatClasses); }

    MainWindow& mainWindow() { return *m_main; }
    StartWindow& startWindow() { return *m_start; }
    Adverts& adverts() { return *m_adverts; }
    TableStore& store() { return m_store; }
    HistoryController* history() { return m_history.get(); }
    DrawClockController* drawClock() { return m_clock.get(); }
    ClockCalibration* calibration() { return m_calibration.get(); }
    Bootstrap* bootstrap() { return m_bootstrap.get(); }
    // The favourites window while it is open (nullptr otherwise).
    FavouritesWindow* favourites() { return m_favourites.get(); }

    FormulaSearchController* formulaSearch() { return m_formulaSearch.get(); }

    // "管理收藏公式": a fresh favourites window, or the open one brought to the front.
    void openFavourites();

    PlatformOpener* platform() { return m_platform.get(); }
    ChatSender* chat() { return m_chat.get(); }

    // Saves the current kind's settings; the main window's closing calls it before the program ends.
    void shutDown();

  signals:
    void finished();

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool openStore();
    void startUpdate(const QString& url, const QString& version);
    void stopWorkers();

    QString m_runDirectory;
    MessageSink& m_messages;
    ServerAddresses m_addresses;
    bool m_selfUpdate;
    std::shared_ptr<HttpClient> m_client;
    std::unique_ptr<Clipboard> m_clipboard; // before the windows that copy to it
    TableStore m_store;
    std::unique_ptr<Adverts> m_adverts; // before the windows that show them
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<StartWindow> m_start;
    std::unique_ptr<PlanKindController> m_planKinds;
    std::unique_ptr<PlanRunController> m_planRun;
    std::unique_ptr<HistoryController> m_history;
    std::unique_ptr<DrawClockController> m_clock;
    std::unique_ptr<ClockCalibration> m_calibration;
    std::unique_ptr<DataSourceLinks> m_dataSources;
    std::unique_ptr<Bootstrap> m_bootstrap;
    SpawnLauncher m_launcher;
    std::unique_ptr<UpdateDownload> m_update;
    std::unique_ptr<FavouritesWindow> m_favourites;
    QString m_platformModulePath;
    std::unique_ptr<PlatformModule> m_platformModule;
    std::unique_ptr<PlatformOpener> m_platform;
    std::unique_ptr<MainWindowLinks> m_links;
    ChatClassSetting m_chatClasses = defaultChatClassSetting();
    std::unique_ptr<ChatSender> m_chat;
    std::unique_ptr<FormulaSearchController> m_formulaSearch;
    bool m_shutDown = false;
};

} // namespace ql::app
