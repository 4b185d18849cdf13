/*
 * Drives the start-up from the user-interface thread with two workers. readSettings runs on
 * m_worker and reads the settings row and network time through readStartupSettings. It delivers
 * each change back in order: settingsRead stores the values, messages follow, and then comes
 * either an update request or startEntryLoads. startEntryLoads runs the advert reader on
 * m_advertWorker and the history fetch on m_worker. historyReady and advertsReady each set their
 * own flag, and whichever runs second enables the enter button. start resets the flags so a retry
 * begins clean, and cancel sets m_cancelled so that continueWithCurrentVersion does nothing
 * afterwards.
 */
#include "app/controllers/bootstrap.h"

#include "app/controllers/advert_picture.h"
#include "app/controllers/draw_clock_controller.h"
#include "app/controllers/history_controller.h"
#include "app/models/adverts.h"
#include "app/panels/strips.h"
#include "app/update_install.h"
#include "app/version.h"
#include "app/widgets/link_label.h"
#include "app/widgets/message_sink.h"
#include "app/widgets/web_address.h"
#include "app/windows/start_window.h"
#include "base/time_text.h"
#include "net/plain_read.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QPushButton>

namespace ql::app {

namespace {

// The boxes the adverts are decoded for, in slot order.
std::array<QSize, kAdvertSlots> advertBoxes() {
    // Every slot gets the main window's advert size except the start window's, which has its own.
    std::array<QSize, kAdvertSlots> boxes;
    boxes.fill(kAdvertPictureSize);
    boxes[kStartWindowAdvert] = kStartAdvertSize;
    return boxes;
}

} // namespace

BootstrapStep readStartupSettings(const BootstrapServices& services, const CancellationToken& token,
                                  const std::function<void(std::string_view)>& status) {
    BootstrapStep step;
    RemoteQuery query(*services.client, services.query);
    // Fewer than one row means the server was not reached. The query's failure text is kept for
    // the tool tip, and no time lookup is made.
    if (query.remoteQuery(kSettingsQuery, {}, &token) < 1) {
        step.failure = query.failure();
        return step;
    }
    step.reached = true;
    // Row 1's fields: 1 is the server's version, 2 the update address, 3 the notice and 4 the
    // advert list.
    step.serverVersion = query.queryField(1, 1);
    step.updateUrl = query.queryField(1, 2);
    step.notice = query.queryField(1, 3);
    step.advertList = query.queryField(1, 4);
    step.time = startupNetworkTime(pageReader(*services.client, &token), services.timeServices,
                                   services.clock, status);
    return step;
}

Bootstrap::Bootstrap(StartWindow& start, QWidget& mainWindow, Adverts& adverts, HistoryController& history,
                     DrawClockController& clock, MessageSink& messages, BootstrapServices services)
    : m_start(start), m_mainWindow(mainWindow), m_adverts(adverts), m_history(history), m_clock(clock),
      m_messages(messages), m_services(std::move(services)), m_worker(&start, workerFailureReport(messages)),
      m_advertWorker(&start, workerFailureReport(messages)) {
    connect(start.enter, &QPushButton::clicked, this, &Bootstrap::enter);
    connect(start.retry, &QPushButton::clicked, this, &Bootstrap::start);
    connect(start.advertLink, &LinkLabel::clicked, this, [this] {
        const QString target = m_adverts.at(kStartWindowAdvert).target;
        if (!target.isEmpty())
            openWebAddress(target);
    });
}

Bootstrap::~Bootstrap() {
    stop();
}

void Bootstrap::cancel() {
    // continueWithCurrentVersion checks this flag, so a resume that comes after cancel starts no
    // loads.
    m_cancelled = true;
    m_worker.cancel();
    m_advertWorker.cancel();
}

void Bootstrap::stop() {
    m_worker.stop();
    m_advertWorker.stop();
}

void Bootstrap::start() {
    m_start.retry->hide();
    m_cancelled = false;
    m_historyLoaded = false;
    m_advertsLoaded = false;
    m_start.showStatus(kStatusConnecting);
    m_worker.start(
        [this, services = m_services](const ui::WorkerLink& link) { readSettings(link, services); });
}

// Every change goes to the user-interface thread as a delivery, in this order.
void Bootstrap::readSettings(const ui::WorkerLink& link, const BootstrapServices& services) {
    BootstrapStep step = readStartupSettings(services, link.token(), [&](std::string_view status) {
        link.deliver([this, text = ui::qt(status)] { m_start.showStatus(text); });
    });
    if (link.cancelled())
        return;
    // These values are copied out first because step is moved into the delivery below.
    const bool reached = step.reached;
    const std::string timeFailure = step.time.failureMessage;
    const bool newerVersion = step.serverVersion != build::kVersionText;
    const std::string serverVersion = step.serverVersion;
    // settingsRead is delivered first, so m_updateUrl and m_serverVersion are set before the
    // update delivery reads them.
    link.deliver([this, step = std::move(step)] { settingsRead(step); });
    if (!reached)
        return;
    // Message boxes come after the delivery before them, so a box's own event loop never runs
    // inside a step.
    PostedMessages messages(m_messages, link);
    if (!timeFailure.empty())
        messages.show(ui::qt(timeFailure));
    // With self-update available, the start-up stops after asking for the update. Loads begin only
    // if continueWithCurrentVersion is called later.
    if (newerVersion && services.selfUpdate) {
        link.deliver([this] {
            m_start.showStatus(kStatusNewVersion);
            emit updateRequested(ui::qt(m_updateUrl), ui::qt(m_serverVersion));
        });
        return;
    }
    // The package manager owns an installed copy: it hears of the new version and goes on with this one.
    if (newerVersion) {
        link.deliver([this] { m_start.showStatus(ui::qt(kPackagedUpdateStatus)); });
        messages.show(ui::qt(packagedUpdateMessage(serverVersion, std::string(build::kVersionText))),
                      ui::qt(kPackagedUpdateTitle));
    }
    // Delivered rather than called, so startEntryLoads runs on the user-interface thread after the
    // messages queued before it.
    link.deliver([this] { startEntryLoads(); });
}

void Bootstrap::settingsRead(const BootstrapStep& step) {
    if (!step.reached) {
        // The status line has room for one sentence; the reason goes to its tool tip.
        m_start.showStatus(kStatusNoServer);
        m_start.status->setToolTip(ui::qt(step.failure));
        m_start.retry->show();
        return;
    }
    m_clock.setClockOffset(step.time.clockOffset);
    emit noticeRead(ui::toDisplayText(step.notice));
    m_updateUrl = step.updateUrl;
    m_serverVersion = step.serverVersion;
    m_advertList = step.advertList;
    m_networkTimeText = step.time.networkTimeText;
}

void Bootstrap::continueWithCurrentVersion() {
    if (!m_cancelled)
        startEntryLoads();
}

void Bootstrap::startEntryLoads() {
    // The expiries are measured against the network time that settingsRead stored, converted to
    // epoch seconds.
    const AdvertRequest request{m_advertList, toEpochSeconds(readTimeText(m_networkTimeText)), advertBoxes()};
    m_advertWorker.start([this, client = m_services.client, request](const ui::WorkerLink& link) {
        // readAdverts returns false when cancelled; advertsReady is then never delivered, and the
        // enter button stays disabled.
        const bool read =
            readAdverts(pageReader(*client, &link.token()), request, link.token(), [&](AdvertRead advert) {
                link.deliver([this, advert = std::move(advert)] {
                    // Each advert is stored as it arrives, and its image is turned into a pixmap
                    // on the user-interface thread.
                    m_adverts.set(advert.slot, {ui::qt(advert.target), QPixmap::fromImage(advert.picture)});
                });
            });
        if (read)
            link.deliver([this] { advertsReady(); });
    });
    m_start.showStatus(kStatusLoadingHistory);
    // The first load is the history controller's fetch, run on the start-up's own worker so that
    // cancelling the start-up cancels it too; its result reaches the grid before the entry opens.
    const HistoryController::Request history = m_history.request(kFullHistoryCount);
    m_worker.start([this, history](const ui::WorkerLink& link) {
        m_history.fetchOn(link, history, [this](const HistoryController::Fetched&) { historyReady(); });
    });
}

// Both sides run on the user-interface thread, so exactly one, the later, enables the enter button.
void Bootstrap::historyReady() {
    m_historyLoaded = true;
    // While the adverts are still loading, the status says so, and advertsReady will enable the
    // button.
    if (!m_advertsLoaded) {
        m_start.showStatus(kStatusReadyWaiting);
        return;
    }
    m_start.enter->setEnabled(true);
    m_start.showStatus(kStatusReadyHistoryLast);
}

void Bootstrap::advertsReady() {
    m_advertsLoaded = true;
    // The start window's advert is enabled whether or not the history is done.
    m_start.advert->setEnabled(true);
    if (!m_historyLoaded)
        return;
    m_start.enter->setEnabled(true);
    m_start.showStatus(kStatusReadyAdvertsLast);
}

void Bootstrap::enter() {
    // The draw clock starts only when the user enters, not while the start window shows.
    m_clock.start();
    m_mainWindow.show();
    m_start.hide();
    m_mainWindow.activateWindow();
}

} // namespace ql::app
