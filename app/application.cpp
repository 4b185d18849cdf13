#include "app/application.h"

#include "net/cipher_settings.h"
#include "store/seed_image.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>

namespace ql::app {

QString windowTitle() {
    return QString::fromStdString(titlePrefixText()) + QStringLiteral(" V") + QString::fromUtf8(kVersionText);
}

Application::Application(QString runDirectory, MessageSink& messages)
    : m_runDirectory(std::move(runDirectory)), m_messages(messages) {
    m_main.installEventFilter(this);
}

Application::~Application() = default;

bool Application::start() {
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

    m_start.setWindowTitle(windowTitle());
    m_start.show();
    m_planKinds = std::make_unique<PlanKindController>(m_main, m_store, m_messages);
    m_planKinds->loadAtStartUp();
    return true;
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
