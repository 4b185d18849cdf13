#include "app/application.h"

#include "app/app_icon.h"
#include "app/link_label.h"
#include "app/plan_run_view.h"
#include "draw/data_page_request.h"
#include "net/cipher_settings.h"
#include "net/http_request.h"
#include "store/seed_image.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>

namespace ql::app {

QString windowTitle() {
    return QString::fromStdString(titlePrefixText()) + QStringLiteral(" V") + QString::fromUtf8(kVersionText);
}

ServerAddresses ServerAddresses::fromBuild() {
    return {defaultDataEndpoint(), defaultQueryConfig(), defaultTimeServiceUrls(), {}};
}

Application::Application(QString runDirectory, MessageSink& messages, ServerAddresses addresses,
                         bool selfUpdate)
    : m_runDirectory(std::move(runDirectory)), m_messages(messages), m_addresses(std::move(addresses)),
      m_selfUpdate(selfUpdate) {
    m_main.installEventFilter(this);
}

Application::~Application() {
    // Workers go first: they hand changes to the windows below them.
    m_update.reset();
    m_bootstrap.reset();
    m_draws.reset();
}

bool Application::start() {
    m_main.setWindowIcon(appIcon());
    m_start.setWindowIcon(appIcon());
    m_start.control<QLabel>("标签3")->setPixmap(appIcon().pixmap(18, 18));
    m_main.setFixedHeight(kMainWindowHeight);
    m_main.setVisible(false);
    m_main.setWindowTitle(windowTitle());

    const QString path = QDir(m_runDirectory).filePath(kStoreFileName);
    if (!QFileInfo::exists(path)) {
        std::string error;
        if (!writeSeedFile(path.toStdString(), error)) {
            m_messages.show(kStoreOpenFailedMessage + QString::fromStdString(error));
            return false;
        }
    }
    if (!m_store.open(path.toStdString())) {
        m_messages.show(kStoreOpenFailedMessage + QString::fromStdString(m_store.lastError()));
        return false;
    }

    HttpClientOptions options;
    options.caFile = m_addresses.caFile;
    m_client = std::make_unique<HttpClient>(options);
    m_draws = std::make_unique<DrawController>(
        m_main, m_messages,
        [client = m_client.get()](const std::string& url, const CancellationToken* cancel) {
            return pageReader(*client, cancel)(url);
        },
        m_addresses.dataEndpoint);
    connect(m_main.control<LinkLabel>("校准时间超级链接框1"), &LinkLabel::clicked, this,
            [this] { m_draws->calibrate(m_addresses.timeServices.a); });
    connect(m_main.control<QPushButton>("开始计划按钮"), &QPushButton::clicked, this,
            [this] { m_draws->runPlanWithHistory(); });

    connect(m_start.control<QPushButton>("退出程序"), &QPushButton::clicked, this, &Application::finished);

    m_start.setWindowTitle(windowTitle());
    m_start.show();
    m_bootstrap =
        std::make_unique<Bootstrap>(m_start, m_main, *m_draws, m_messages,
                                    BootstrapServices{m_client.get(), m_addresses.query,
                                                      m_addresses.timeServices, localNow, m_selfUpdate});
    connect(m_bootstrap.get(), &Bootstrap::updateRequested, this, &Application::startUpdate);
    m_bootstrap->start();
    m_planKinds = std::make_unique<PlanKindController>(m_main, m_store, m_messages);
    m_planKinds->loadAtStartUp();
    return true;
}

void Application::startUpdate(const QString& url, const QString& version) {
    auto* status = m_start.control<QLabel>("开始状态标签");
    const auto showStatus = [status](const QString& text) {
        status->setText(text);
        status->repaint();
    };
    const std::optional<std::string> target =
        updateTargetPath(m_runDirectory.toStdString(), version.toStdString());
    if (!target) {
        showStatus(QString::fromUtf8(kUpdateFailedStatus.data(), kUpdateFailedStatus.size()));
        return;
    }
    m_update = std::make_unique<UpdateDownload>(*m_client, m_launcher, showStatus);
    m_update->socket()->setParent(&m_start); // the start window's TCP client `客户1`
    connect(m_update.get(), &UpdateDownload::finished, this, [this] {
        const UpdateOutcome& outcome = m_update->outcome();
        if (outcome.started) {
            emit finished();
            return;
        }
        if (!outcome.message.empty())
            m_messages.show(QString::fromStdString(outcome.message),
                            QString::fromStdString(outcome.messageTitle));
    });
    m_update->startUpdate(url.toStdString(), 80, *target);
}

void Application::shutDown() {
    if (m_shutDown || !m_planKinds)
        return;
    m_shutDown = true;
    m_planKinds->saveKindSettings();
    emit finished();
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_main && event->type() == QEvent::Close)
        shutDown();
    return QObject::eventFilter(watched, event);
}

} // namespace ql::app
