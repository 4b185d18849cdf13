#include "app/controllers/bootstrap.h"

#include "app/controllers/advert_picture.h"
#include "app/controllers/draw_clock_controller.h"
#include "app/controllers/history_controller.h"
#include "app/panels/result_area.h"
#include "app/panels/strips.h"
#include "app/update_install.h"
#include "app/version.h"
#include "app/widgets/link_label.h"
#include "app/widgets/message_sink.h"
#include "app/widgets/web_address.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "base/log.h"
#include "base/text_split.h"
#include "base/time_text.h"
#include "net/plain_read.h"
#include "ui/qt_text.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <array>

namespace ql::app {

namespace {

// The main window's four advert slots, then the start window's picture.
constexpr std::size_t kAdvertSlots = 5;
// An advert picture fills a box of a few hundred pixels a side.
constexpr std::size_t kAdvertPictureLimit = 4 << 20;
// All the adverts' pictures together, as decoded for their boxes (each box takes about 0.2 MB).
constexpr qsizetype kAdvertsDecodedLimit = 8 << 20;

} // namespace

Bootstrap::Bootstrap(StartWindow& start, MainWindow& main, HistoryController& history,
                     DrawClockController& clock, MessageSink& messages, BootstrapServices services)
    : m_start(start), m_main(main), m_history(history), m_clock(clock), m_messages(messages),
      m_services(std::move(services)), m_worker(&start, workerFailureReport(messages)),
      m_advertWorker(&start, workerFailureReport(messages)) {
    connect(start.enter, &QPushButton::clicked, this, &Bootstrap::enter);
    connect(start.retry, &QPushButton::clicked, this, &Bootstrap::start);
    connect(start.advertLink, &LinkLabel::clicked, this, [this] {
        const QString target = m_start.advertLink->target();
        if (!target.isEmpty())
            openWebAddress(target);
    });
}

Bootstrap::~Bootstrap() {
    stop();
}

void Bootstrap::stop() {
    m_worker.stop();
    m_advertWorker.stop();
}

void Bootstrap::start() {
    m_start.retry->hide();
    m_historyLoaded = false;
    m_advertsLoaded = false;
    m_worker.start([this](const ui::UiHandover& ui) { bootstrap(ui); });
}

void Bootstrap::bootstrap(const ui::UiHandover& ui) {
    if (!ui.apply([&] { m_start.showStatus(kStatusConnecting); }))
        return;
    RemoteQuery query(*m_services.client, m_services.query);
    const int rows = query.remoteQuery(kSettingsQuery, {}, &ui.token());
    if (ui.cancelled())
        return;
    if (rows < 1) {
        // The status line has room for one sentence; the reason goes to its tool tip.
        ui.apply([&] {
            m_start.showStatus(kStatusNoServer);
            m_start.status->setToolTip(ui::qt(query.failure()));
            m_start.retry->show();
        });
        return;
    }
    m_updateUrl = query.queryField(1, 2);

    const PageRead read = pageReader(*m_services.client, &ui.token());
    const NetworkTime time =
        startupNetworkTime(read, m_services.timeServices, m_services.clock, [&](std::string_view status) {
            ui.apply([&] { m_start.showStatus(ui::qt(status)); });
        });
    if (ui.cancelled())
        return;
    if (!ui.apply([&] {
            m_clock.setClockOffset(time.clockOffset);
            m_main.results->planText->setPlainText(ui::toDisplayText(query.queryField(1, 3)));
        }))
        return;
    if (!time.failureMessage.empty())
        PostedMessages(m_messages, ui).show(ui::qt(time.failureMessage));
    m_advertList = query.queryField(1, 4);
    m_networkTimeText = time.networkTimeText;
    m_serverVersion = query.queryField(1, 1);

    const bool newerVersion = m_serverVersion != build::kVersionText;
    if (newerVersion && m_services.selfUpdate) {
        ui.apply([&] { m_start.showStatus(kStatusNewVersion); });
        ui.post([this] { emit updateRequested(ui::qt(m_updateUrl), ui::qt(m_serverVersion)); });
        return;
    }
    // The package manager owns an installed copy: it hears of the new version and goes on with this one.
    if (newerVersion) {
        if (!ui.apply([&] { m_start.showStatus(ui::qt(kPackagedUpdateStatus)); }))
            return;
        PostedMessages(m_messages, ui)
            .show(ui::qt(packagedUpdateMessage(m_serverVersion, std::string(build::kVersionText))),
                  ui::qt(kPackagedUpdateTitle));
    }

    loadForEntry(ui);
}

void Bootstrap::continueWithCurrentVersion() {
    m_worker.start([this](const ui::UiHandover& ui) { loadForEntry(ui); });
}

void Bootstrap::loadForEntry(const ui::UiHandover& ui) {
    // The advert loader is a worker of its own, started from the user-interface thread.
    HistoryController::Request history;
    if (!ui.apply([&] {
            m_advertWorker.start([this, advertList = m_advertList,
                                  networkTime = m_networkTimeText](const ui::UiHandover& adverts) {
                loadAdverts(adverts, advertList, networkTime);
            });
            m_start.showStatus(kStatusLoadingHistory);
            history = m_history.request(kFullHistoryCount);
        }))
        return;
    m_history.fetchOn(ui, history, [this](const HistoryController::Fetched&) { historyReady(); });
}

// Both sides run on the user-interface thread, so exactly one, the later, enables the enter button.
void Bootstrap::historyReady() {
    m_historyLoaded = true;
    if (!m_advertsLoaded) {
        m_start.showStatus(kStatusReadyWaiting);
        return;
    }
    m_start.enter->setEnabled(true);
    m_start.showStatus(kStatusReadyHistoryLast);
}

void Bootstrap::advertsReady() {
    m_advertsLoaded = true;
    m_start.advert->setEnabled(true);
    if (!m_historyLoaded)
        return;
    m_start.enter->setEnabled(true);
    m_start.showStatus(kStatusReadyAdvertsLast);
}

void Bootstrap::loadAdverts(const ui::UiHandover& ui, const std::string& advertList,
                            const std::string& networkTimeText) {
    const PageRead read = pageReader(*m_services.client, &ui.token());
    const long long now = toEpochSeconds(readTimeText(networkTimeText));
    const auto pictureBoxOf = [this](std::size_t slot) {
        return slot == kAdvertSlots - 1 ? m_start.advert : m_main.adverts->pictures[slot];
    };
    std::array<QSize, kAdvertSlots> boxes;
    if (!ui.apply([&] {
            for (std::size_t slot = 0; slot < kAdvertSlots; ++slot)
                boxes[slot] = pictureBoxOf(slot)->size();
        }))
        return;
    qsizetype decodedBytes = 0;
    std::size_t slot = 0;
    for (const std::string& entry : splitText(advertList, "|")) {
        if (slot >= kAdvertSlots)
            break;
        const std::vector<std::string> parts = splitText(entry, "*");
        if (parts.size() != 3)
            break;
        const PageReply picture = read(parts[1], kAdvertPictureLimit);
        if (ui.cancelled())
            return;
        const std::size_t target = slot++;
        if (toEpochSeconds(readTimeText(parts[2])) <= now)
            continue; // expired: the slot keeps its default picture and link
        // Decoded here, off the user-interface thread, and never larger than the box shows it.
        QImage image;
        if (picture) {
            AdvertPicture decoded = decodeAdvertPicture(*picture, boxes[target]);
            if (!decoded.error.isEmpty() || decodedBytes + decoded.image.sizeInBytes() > kAdvertsDecodedLimit)
                logLine(LogCategory::App,
                        "advert picture " + std::to_string(target + 1) +
                            " left empty: " + std::string(addressForLog(parts[1])) + " " +
                            (decoded.error.isEmpty() ? std::string("passes the adverts' bound")
                                                     : decoded.error.toStdString()));
            else
                image = std::move(decoded.image);
            decodedBytes += image.sizeInBytes();
        }
        if (!ui.apply([&] {
                LinkLabel* link =
                    target == kAdvertSlots - 1 ? m_start.advertLink : m_main.adverts->links[target];
                link->setTarget(ui::qt(parts[0]));
                pictureBoxOf(target)->setPixmap(QPixmap::fromImage(std::move(image)));
            }))
            return;
    }
    ui.apply([&] { advertsReady(); });
}

void Bootstrap::enter() {
    m_clock.start();
    m_main.show();
    m_start.hide();
    m_main.activateWindow();
}

} // namespace ql::app
