/*
 * Builds and tears down the program. The constructor makes the main and start windows and filters
 * their events. start() checks GBK, opens the record file, then creates the controllers and wires
 * them to the windows with signal connections. Controllers take each other by reference, so they
 * are created in dependency order: history before plan runs, both before the draw clock, and the
 * clock before calibration. Close events of either window end the program through finished(), and
 * the destructor stops every worker before members go away.
 */
#include "app/application.h"

#include "app/controllers/bootstrap.h"
#include "app/controllers/chat_backend.h"
#include "app/controllers/chat_sender.h"
#include "app/controllers/clock_calibration.h"
#include "app/controllers/data_source_links.h"
#include "app/controllers/draw_clock_controller.h"
#include "app/controllers/formula_search_controller.h"
#include "app/controllers/history_controller.h"
#include "app/controllers/main_window_links.h"
#include "app/controllers/plan_kind_controller.h"
#include "app/controllers/plan_run_controller.h"
#include "app/controllers/platform_opener.h"
#include "app/models/adverts.h"
#include "app/models/draw_events.h"
#include "app/models/plan_result.h"
#include "app/pages/analysis_page.h"
#include "app/pages/draw_page.h"
#include "app/pages/formula_page.h"
#include "app/pages/settings_page.h"
#include "app/panels/reduction_panel.h"
#include "app/panels/result_area.h"
#include "app/panels/strips.h"
#include "app/platform/platform_module.h"
#include "app/version.h"
#include "app/widgets/app_icon.h"
#include "app/widgets/link_label.h"
#include "app/widgets/message_sink.h"
#include "app/widgets/web_address.h"
#include "app/windows/favourites_window.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "base/gbk.h"
#include "draw/data_page_request.h"
#include "net/http_request.h"
#include "net/plain_read.h"
#include "ql_build_settings.h"
#include "store/seed_image.h"
#include "ui/qt_clipboard.h"
#include "ui/qt_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace ql::app {

namespace {

// The platform window's module: beside the program in a build or portable copy, in the library
// folder of an installed one.
QString platformModulePath() {
    // An installed copy keeps the module in a library folder one level above the program's folder;
    // cleanPath removes the ".." from the path returned.
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString beside = folder.filePath(QString::fromUtf8(kPlatformModuleFile));
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(
        folder.filePath(QStringLiteral("../lib/qingluan/") + QString::fromUtf8(kPlatformModuleFile)));
}

} // namespace

ServerAddresses ServerAddresses::fromBuild() {
    // The empty braces leave caFile unset, so HTTPS uses the system's certificates.
    return {defaultDataEndpoint(),
            defaultQueryConfig(),
            defaultTimeServiceUrls(),
            {},
            std::string(build::kServiceAddress),
            std::string(build::kUpdatePublicKeyHex)};
}

Application::Application(QString runDirectory, MessageSink& messages, ServerAddresses addresses,
                         bool selfUpdate)
    : m_runDirectory(std::move(runDirectory)), m_messages(messages), m_addresses(std::move(addresses)),
      m_selfUpdate(selfUpdate), m_adverts(std::make_unique<Adverts>()),
      m_main(std::make_unique<MainWindow>()), m_start(std::make_unique<StartWindow>()),
      m_platformModulePath(platformModulePath()) {
    // The filters route both windows' close events to eventFilter, which turns them into shutDown
    // or finished.
    m_main->installEventFilter(this);
    m_start->installEventFilter(this);
    m_main->adverts->follow(*m_adverts);
    m_start->follow(*m_adverts);
}

Application::~Application() {
    stopWorkers();
}

void Application::stopWorkers() {
    m_update.reset(); // joins its signature check
    // The controllers are null when start() returned early or was never called, so each one is
    // checked. The reduction panel belongs to the main window, which the constructor always
    // creates.
    if (m_bootstrap)
        m_bootstrap->stop();
    if (m_history)
        m_history->stop();
    if (m_calibration)
        m_calibration->stop();
    m_main->results->reduction->stop();
    if (m_platform)
        m_platform->stop();
    if (m_formulaSearch)
        m_formulaSearch->stopAndWait();
}

bool Application::openStore() {
    const QString path = QDir(m_runDirectory).filePath(kStoreFileName);
    // The seed is written only when the file is missing; an existing file is opened as it is.
    if (!QFileInfo::exists(path)) {
        std::string error;
        if (!writeSeedFile(path.toStdString(), error)) {
            m_messages.show(kStoreOpenFailedMessage + ui::qt(error));
            return false;
        }
    }
    if (!m_store.open(path.toStdString())) {
        m_messages.show(kStoreOpenFailedMessage + ui::qt(m_store.lastError()));
        return false;
    }
    // A file cut short was copied and repaired: the user learns what was cut and where the copy is.
    if (const auto& repair = m_store.repair())
        m_messages.show(ui::qt(repairNotice(*repair)));
    return true;
}

bool Application::start() {
    m_main->setWindowIcon(appIcon());
    m_start->setWindowIcon(appIcon());
    m_start->icon->setPixmap(appIcon().pixmap(18, 18));
    m_main->setFixedHeight(kMainWindowHeight);
    m_main->setVisible(false);
    m_main->setWindowTitle(windowTitle());

    // Every text that leaves or enters the program goes through GBK; without it nothing works.
    if (const std::string error = gbkConversionError(); !error.empty()) {
        m_messages.show(kNoGbkMessage + ui::qt(error));
        return false;
    }
    // Returning false here leaves every controller null, a case that stopWorkers and shutDown
    // allow for.
    if (!openStore())
        return false;

    HttpClientOptions options;
    options.caFile = m_addresses.caFile;
    // One client is shared by history reads, calibration, the platform opener, start-up and update
    // downloads.
    m_client = std::make_shared<HttpClient>(options);
    MainWindow& main = *m_main;
    m_history = std::make_unique<HistoryController>(*main.history, *main.drawEvents, *main.drawPage->lotteryTabs,
                                                    m_messages, clientRead(m_client), m_addresses.dataEndpoint);
    m_planRun = std::make_unique<PlanRunController>(
        PlanRunParts{*main.formulaPage, *main.settingsPage, *main.history, *main.planResult, *main.results},
        *m_history, m_messages);
    m_clock = std::make_unique<DrawClockController>(main.drawTimers, *main.drawPanel, *main.drawEvents, *m_history,
                                                    *m_planRun);
    m_calibration =
        std::make_unique<ClockCalibration>(*main.settingsPage, *m_clock, m_messages, clientRead(m_client));
    m_dataSources = std::make_unique<DataSourceLinks>(*m_main->drawPage, *m_main->drawEvents, *m_history);
    connect(m_main->settingsPage->calibrateLink, &LinkLabel::clicked, this,
            [this] { m_calibration->calibrate(m_addresses.timeServices.a); });
    connect(m_main->functions->startPlan, &QPushButton::clicked, this,
            [this] { m_planRun->runWithHistory(); });
    connect(m_main->formulaPage->favouritesLink, &LinkLabel::clicked, this, &Application::openFavourites);
    connect(m_main->formulaPage, &FormulaPage::planRequested, this, [this] { m_planRun->runWithHistory(); });
    m_clipboard = std::make_unique<ui::QtClipboard>();
    m_main->attach(*m_clipboard, m_messages);
    m_platformModule = std::make_unique<PlatformModule>(m_platformModulePath, isWebAddress);
    // The lambda holds a raw pointer to the module. m_platformModule is declared before
    // m_platform, so it is destroyed after the opener that calls it.
    m_platform = std::make_unique<PlatformOpener>(
        [module = m_platformModule.get()](QString& error) { return module->createWindow(error); }, m_client,
        m_addresses.query, m_messages);
    m_links = std::make_unique<MainWindowLinks>(*m_main->functions, *m_main->adverts, *m_main->aboutPage,
                                                *m_adverts, ui::qt(m_addresses.serviceAddress),
                                                openWebAddress, [this] { m_platform->open(); });
    m_chat = std::make_unique<ChatSender>(*m_main->settingsPage, *m_main->planResult, *m_clipboard,
                                          openChatBackend(m_chatClasses, *m_clipboard));
    // Only a plan rerun for the new draw is sent: a refused rerun leaves nothing to post.
    connect(m_main->drawEvents, &DrawEvents::newDrawArrived, m_chat.get(), [this](bool planRerun) {
        if (planRerun)
            m_chat->sendAutomatically();
    });

    connect(m_start->exit, &QPushButton::clicked, this, &Application::finished);

    m_start->setWindowTitle(windowTitle());
    m_start->show();
    // Bootstrap is created after the start window is shown. Its signals are connected before
    // start(), so an update request or notice emitted during start() already reaches its slot.
    m_bootstrap = std::make_unique<Bootstrap>(
        *m_start, *m_main, *m_adverts, *m_history, *m_clock, m_messages,
        BootstrapServices{m_client, m_addresses.query, m_addresses.timeServices, localNow, m_selfUpdate});
    connect(m_bootstrap.get(), &Bootstrap::updateRequested, this, &Application::startUpdate);
    connect(m_bootstrap.get(), &Bootstrap::noticeRead, m_main->planResult, &PlanResult::setText);
    m_bootstrap->start();
    m_planKinds = std::make_unique<PlanKindController>(*m_main->formulaPage, m_store, m_messages);
    m_planKinds->loadAtStartUp();
    m_formulaSearch =
        std::make_unique<FormulaSearchController>(*m_main->formulaPage, *m_main->history, m_messages);
    connect(m_main->drawEvents, &DrawEvents::historyLoaded, m_formulaSearch.get(),
            &FormulaSearchController::historyChanged);
    return true;
}

void Application::startUpdate(const QString& url, const QString& version) {
    StartWindow& start = *m_start;
    const std::optional<std::string> target =
        updateDownloadPath(m_runDirectory.toStdString(), version.toStdString());
    // Without a download path the update is given up, with only a status text on the start window.
    if (!target) {
        start.showStatus(ui::qt(kUpdateFailedStatus));
        return;
    }
    UpdateVerification verification = programVerification(m_runDirectory.toStdString());
    // The key from the server addresses in use replaces whatever programVerification set, so the
    // build's or a test's addresses supply it.
    verification.publicKeyHex = m_addresses.updatePublicKeyHex;
    // Assigning replaces and destroys any earlier download. The status callback captures the start
    // window by reference; that window outlives m_update because it is declared earlier.
    m_update = std::make_unique<UpdateDownload>(
        *m_client, m_launcher, [&start](const QString& text) { start.showStatus(text); }, verification);
    connect(m_update.get(), &UpdateDownload::finished, this, [this] {
        const UpdateOutcome& outcome = m_update->outcome();
        if (outcome.started) {
            emit finished();
            return;
        }
        // A version that cannot be verified is no reason to stop: the current one goes on.
        if (outcome.unverified)
            m_bootstrap->continueWithCurrentVersion();
        // Any outcome message is shown with its own title, whether the update failed or was
        // refused.
        if (!outcome.message.empty())
            m_messages.show(ui::qt(outcome.message), ui::qt(outcome.messageTitle));
    });
    m_update->startUpdate(url.toStdString(), 80, *target);
}

void Application::openFavourites() {
    // A favourites window that exists but is hidden is replaced by a new one, which destroys the
    // old one.
    if (m_favourites && m_favourites->isVisible()) {
        m_favourites->raise();
        m_favourites->activateWindow();
        return;
    }
    m_favourites = std::make_unique<FavouritesWindow>(
        *m_main->formulaPage, m_store, m_messages, [this] { m_planRun->runWithHistory(); }, m_main->history);
    m_favourites->setWindowIcon(appIcon());
    m_favourites->show();
}

void Application::shutDown() {
    // m_shutDown makes this run once even when it is reached again. Without m_planKinds, start()
    // stopped early and there are no kind settings to save.
    if (m_shutDown || !m_planKinds)
        return;
    m_shutDown = true;
    m_favourites.reset();
    m_planKinds->saveKindSettings();
    emit finished();
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    // The main window's close saves settings and ends the program through shutDown.
    if (watched == m_main.get() && event->type() == QEvent::Close)
        shutDown();
    // The start window hides when the main window shows and is never closed by the program: a
    // close comes from the user (the window manager's close) and ends the program as "退出程序" does.
    if (watched == m_start.get() && event->type() == QEvent::Close) {
        // Nothing of the start-up reaches a window once its window has been closed.
        if (m_bootstrap)
            m_bootstrap->cancel();
        emit finished();
    }
    // The base filter returns false, so the close event is never consumed and the window still
    // closes.
    return QObject::eventFilter(watched, event);
}

} // namespace ql::app
