/*
 * Runs the program's start-up on a worker. It reads the server's settings row, sets the draw
 * clock's offset and the notice text, and checks the server's version. It then loads the adverts
 * on a second worker while the first fetches the full draw history. Each change to a window is
 * made inside ui.apply, and a false return from apply ends the step at once. The adverts and the
 * history finish in either order, and whichever side finishes second enables the enter button; it
 * tells which is second from the enabled state of 图片框9 and the status label's text.
 */
#include "app/bootstrap.h"

#include "app/draw_controller.h"
#include "app/history_fetch.h"
#include "app/link_label.h"
#include "app/main_window.h"
#include "app/message_sink.h"
#include "app/start_window.h"
#include "app/text_lines.h"
#include "base/text_split.h"
#include "base/time_text.h"
#include "net/self_update.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace ql::app {

namespace {

// Builds the text from the view's pointer and length, so a view that is not null-terminated still
// converts whole.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where one advert goes: which window holds it, and the object names of its picture label and link
// label, both looked up with findChild.
struct AdvertSlot {
    bool onStartWindow;
    const char* picture;
    const char* link;
};
// Slots in the order the advert list gives its entries: the first four belong to the main window,
// the fifth to the start window.
constexpr AdvertSlot kAdvertSlots[] = {
    {false, "图12", "超q12"}, {false, "图13", "超q13"},       {false, "图14", "超q14"},
    {false, "图15", "超q15"}, {true, "图片框9", "超级链接9"},
};

void setStatus(StartWindow& start, const QString& text) {
    auto* status = start.control<QLabel>("开始状态标签");
    status->setText(text);
    // repaint draws the new text immediately instead of waiting for the event loop, so each status
    // shows while the worker is still busy.
    status->repaint();
}

// Only web addresses are opened; anything else from the server is ignored.
void openWebAddress(const QString& address) {
    const QUrl url(address);
    if (url.isValid() && (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https")))
        QDesktopServices::openUrl(url);
}

} // namespace

Bootstrap::Bootstrap(StartWindow& start, MainWindow& main, DrawController& draws, MessageSink& messages,
                     BootstrapServices services)
    : QObject(&start), m_start(start), m_main(main), m_draws(draws), m_messages(messages),
      m_services(std::move(services)), m_worker(&start), m_advertWorker(&start) {
    // The retry button reruns the whole start-up. The link opens whatever target loadAdverts last
    // set on it, and opens nothing while it has no target.
    connect(start.control<QPushButton>("免费登陆开始使用"), &QPushButton::clicked, this, &Bootstrap::enter);
    connect(start.control<QPushButton>("重试按钮"), &QPushButton::clicked, this, &Bootstrap::start);
    connect(start.control<LinkLabel>("超级链接9"), &LinkLabel::clicked, this, [this] {
        const QString target = m_start.control<LinkLabel>("超级链接9")->target();
        if (!target.isEmpty())
            openWebAddress(target);
    });
}

Bootstrap::~Bootstrap() = default;

void Bootstrap::start() {
    m_start.control<QPushButton>("重试按钮")->hide();
    m_worker.start([this](const ui::UiHandover& ui) { bootstrap(ui); });
}

// Touches widgets only inside ui.apply, and returns as soon as apply reports false or the token is
// cancelled.
void Bootstrap::bootstrap(const ui::UiHandover& ui) {
    if (!ui.apply([&] { setStatus(m_start, kStatusConnecting); }))
        return;
    RemoteQuery query(*m_services.client, m_services.query);
    // The settings query's first row holds four fields: 1 is the server's version, 2 the update
    // address, 3 the notice text and 4 the advert list.
    const int rows = query.remoteQuery(kSettingsQuery, {}, &ui.token());
    if (ui.cancelled())
        return;
    // No rows means no server was reached, so the status says so and the retry button shows. start
    // hides the button again.
    if (rows < 1) {
        ui.apply([&] {
            setStatus(m_start, kStatusNoServer);
            m_start.control<QPushButton>("重试按钮")->show();
        });
        return;
    }
    // Stored before the version check so that updateRequested can send it.
    m_updateUrl = query.queryField(1, 2);

    const PageRead read = pageReader(*m_services.client, &ui.token());
    const NetworkTime time =
        startupNetworkTime(read, m_services.timeServices, m_services.clock, [&](std::string_view status) {
            ui.apply([&] { setStatus(m_start, qt(status)); });
        });
    if (ui.cancelled())
        return;
    if (!ui.apply([&] {
            m_draws.setClockOffset(time.clockOffset);
            if (!time.failureMessage.empty())
                m_messages.show(qt(time.failureMessage));
            m_main.control<QPlainTextEdit>("编辑框")->setPlainText(toDisplayText(query.queryField(1, 3)));
        }))
        return;
    const std::string advertList = query.queryField(1, 4);
    m_serverVersion = query.queryField(1, 1);

    // A different server version with self-update available asks for the update and ends the
    // start-up here, so neither adverts nor history load.
    if (m_serverVersion != kVersionText && m_services.selfUpdate) {
        ui.apply([&] {
            setStatus(m_start, kStatusNewVersion);
            emit updateRequested(qt(m_updateUrl), qt(m_serverVersion));
        });
        return;
    }
    // The package manager owns an installed copy: it hears of the new version and goes on with this one.
    if (m_serverVersion != kVersionText && !ui.apply([&] {
            setStatus(m_start, qt(kPackagedUpdateStatus));
            m_messages.show(qt(packagedUpdateMessage(m_serverVersion, kVersionText)),
                            qt(kPackagedUpdateTitle));
        }))
        return;

    // The advert list and network time are captured as copies, so the advert worker does not
    // depend on this function's locals.
    m_advertWorker.start(
        [this, advertList, networkTime = time.networkTimeText](const ui::UiHandover& adverts) {
            loadAdverts(adverts, advertList, networkTime);
        });
    if (!ui.apply([&] { setStatus(m_start, kStatusLoadingHistory); }))
        return;
    // A false return from fetchOn ends the step before the hand-over, and the enter button stays
    // disabled.
    if (!m_draws.fetchOn(ui, kFullHistoryCount, &m_start))
        return;
    // History side of the hand-over; both sides run on the user-interface thread, so exactly one,
    // the later, enables the enter button.
    ui.apply([&] {
        if (!m_start.control<QWidget>("图片框9")->isEnabled()) {
            setStatus(m_start, kStatusReadyWaiting);
        } else {
            m_start.control<QPushButton>("免费登陆开始使用")->setEnabled(true);
            setStatus(m_start, kStatusReadyHistoryLast);
        }
    });
}

void Bootstrap::loadAdverts(const ui::UiHandover& ui, std::string advertList, std::string networkTimeText) {
    const PageRead read = pageReader(*m_services.client, &ui.token());
    // Expiries are compared with the network time read during start-up, not with the local clock.
    const long long now = toEpochSeconds(readTimeText(networkTimeText));
    std::size_t slot = 0;
    // Entries are "link*picture*expiry". A malformed entry ends the loop, and entries after the
    // fifth are ignored.
    for (const std::string& entry : splitText(advertList, "|")) {
        if (slot >= std::size(kAdvertSlots))
            break;
        const std::vector<std::string> parts = splitText(entry, "*");
        if (parts.size() != 3)
            break;
        // The picture is downloaded before its expiry is checked, and an expired entry still uses
        // up its slot. With the first entry expired, the second entry fills slot 2.
        const std::optional<std::string> picture = read(parts[1]);
        if (ui.cancelled())
            return;
        const AdvertSlot& target = kAdvertSlots[slot++];
        if (toEpochSeconds(readTimeText(parts[2])) <= now)
            continue; // expired: the slot keeps its default picture and link
        if (!ui.apply([&] {
                // If the picture is missing or fails to load, the label gets an empty pixmap,
                // which clears what it showed.
                QWidget& window = target.onStartWindow ? static_cast<QWidget&>(m_start) : m_main;
                window.findChild<LinkLabel*>(QString::fromUtf8(target.link))->setTarget(qt(parts[0]));
                QPixmap pixmap;
                if (picture)
                    pixmap.loadFromData(reinterpret_cast<const uchar*>(picture->data()),
                                        static_cast<uint>(picture->size()));
                window.findChild<QLabel*>(QString::fromUtf8(target.picture))->setPixmap(pixmap);
            }))
            return;
    }
    // Advert side of the hand-over.
    ui.apply([&] {
        // Enabling 图片框9 marks the adverts as done, and the history side checks it. A status of
        // kStatusReadyWaiting means the history finished first, so this side enables the enter
        // button.
        m_start.control<QWidget>("图片框9")->setEnabled(true);
        if (m_start.control<QLabel>("开始状态标签")->text() == kStatusReadyWaiting) {
            m_start.control<QPushButton>("免费登陆开始使用")->setEnabled(true);
            setStatus(m_start, kStatusReadyAdvertsLast);
        }
    });
}

void Bootstrap::enter() {
    // The main window's 计时时钟 timer starts with a 1000 ms interval only once the user enters.
    m_main.control<QTimer>("计时时钟")->start(1000);
    m_main.show();
    m_start.hide();
    m_main.activateWindow();
}

} // namespace ql::app
