/*
 * Guards a record folder with a whole-file lock on the folder's descriptor and a per-user local
 * socket. claim takes the lock and opens the socket, or asks the holder to raise itself. The
 * destructor releases both.
 */
#include "app/single_instance.h"

#include "app/widgets/message_sink.h"
#include "store/file_lock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ql::app {

namespace {

constexpr QByteArrayView kRaiseRequest = "raise\n";
constexpr int kRequestMilliseconds = 1000;

} // namespace

SingleInstance::SingleInstance(QString recordFolder, QObject* parent)
    : QObject(parent), m_folder(QDir(recordFolder).canonicalPath()) {
    // canonicalPath is empty for a folder that does not exist yet, so the absolute path keeps the
    // socket name defined.
    if (m_folder.isEmpty())
        m_folder = QDir(recordFolder).absolutePath();
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // ends the lock
}

QString SingleInstance::serverName() const {
    // Named after the folder and the user: one name per record file, and short enough for a
    // socket path.
    const QByteArray digest = QCryptographicHash::hash(m_folder.toUtf8(), QCryptographicHash::Sha256);
    // Example shape: uid 1000 gives "qingluan-1000-" followed by the first 24 hex digits of the
    // digest.
    return QStringLiteral("qingluan-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest.toHex().left(24)));
}

bool SingleInstance::claim(std::chrono::milliseconds wait) {
    int fd;
    do
        fd = ::open(m_folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // A folder that cannot be opened leaves the program unguarded rather than stopping it.
    if (fd < 0)
        return true; // the store's own open reports a folder it cannot use
    std::string error;
    const LockOutcome outcome = lockWhole(fd, wait, error);
    // Another program held the lock for the whole wait: this one sends the raise request, each
    // step limited to one second, and gives up.
    if (outcome == LockOutcome::TimedOut) {
        ::close(fd);
        QLocalSocket first;
        first.connectToServer(serverName());
        if (first.waitForConnected(kRequestMilliseconds)) {
            first.write(kRaiseRequest.data(), kRaiseRequest.size());
            first.waitForBytesWritten(kRequestMilliseconds);
            first.disconnectFromServer();
        }
        return false;
    }
    // Any outcome but a time-out keeps the descriptor open until the destructor; only a real lock
    // also gets the socket.
    m_lockFd = fd;
    if (outcome != LockOutcome::Locked)
        return true;
    // The lock is this program's, so a socket under the name is a crashed program's leftover.
    QLocalServer::removeServer(serverName());
    m_server = new QLocalServer(this);
    // Only the same user may connect, matching the uid in the name.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* second = m_server->nextPendingConnection()) {
            connect(second, &QLocalSocket::readyRead, this, [this, second] {
                // The request only has to appear somewhere in what arrives; other bytes are
                // ignored.
                if (second->readAll().contains(kRaiseRequest))
                    emit raiseRequested();
            });
            connect(second, &QLocalSocket::disconnected, second, &QObject::deleteLater);
        }
    });
    m_server->listen(serverName());
    return true;
}

bool claimOrSay(SingleInstance& instance, MessageSink& messages, std::chrono::milliseconds wait) {
    if (instance.claim(wait))
        return true;
    messages.show(kAlreadyRunningMessage);
    return false;
}

void raiseVisibleWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // Clears only the minimised flag, keeping maximised or full-screen states.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
    }
}

} // namespace ql::app
