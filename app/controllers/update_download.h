#pragma once
// The self-update download of the start window: the TCP client `客户1` asks for the new executable
// with the hand-written request, the arrivals go through the UpdateReceiver into the download file,
// and a complete file is checked against its detached signature (fetched on a worker) before the
// new version takes the running program's place and is started. The window shows the statuses and
// the outcome's message box, and ends the process when the outcome says the new version runs.
// Whatever ends the download short (a refused connection, an answer larger than any update, a
// failed size or signature test) removes the download file.

#include "app/update_install.h"
#include "net/update_receiver.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QTcpSocket;

namespace ql {
class HttpClient;
}

namespace ql::ui {
class Worker;
}

namespace ql::app {

// Bytes the update socket holds before the program reads them.
inline constexpr qint64 kUpdateSocketBuffer = 256 * 1024;

struct UpdateDownloadLimits {
    int connectMilliseconds = 30000;   // from the start until the connection stands
    int downloadMilliseconds = 600000; // from the start until the last byte has arrived
};

// Where the download runs the finish: the public key the file must be signed with (64
// hexadecimal digits; the build's key unless a test gives another), the program file the new
// version replaces, and this process, which the new version waits for.
struct UpdateVerification {
    std::string publicKeyHex;
    std::string program;
    long long runningPid = 0;
};

// The verification of the program as built in `runDirectory`: the build's public key, the running
// program's name in that folder, this process.
UpdateVerification programVerification(const std::string& runDirectory);

class UpdateDownload : public QObject {
    Q_OBJECT
  public:
    using StatusCallback = std::function<void(const QString&)>;

    // The client reads the signature; the launcher starts the new executable (on the worker
    // thread). Both must outlive the download.
    UpdateDownload(HttpClient& client, ProcessLauncher& launcher, StatusCallback status,
                   UpdateVerification verification, UpdateDownloadLimits limits = {},
                   QObject* parent = nullptr);
    ~UpdateDownload() override;

    // Downloads `url` into `target` (the download file); the port is the one used when the address names
    // none. A download already running is abandoned first.
    void startUpdate(const std::string& url, int port, const std::string& target);

    bool running() const { return m_state != State::Idle && m_state != State::Done; }
    bool done() const { return m_state == State::Done; }
    // Valid once finished() has been emitted.
    const UpdateOutcome& outcome() const { return m_outcome; }
    QTcpSocket* socket() const { return m_socket; }

  signals:
    // The download has ended; outcome() tells how. A receiver that ends the download's life does
    // so with deleteLater(), as the signal may come from the socket's own events.
    void finished();

  private:
    enum class State { Idle, Connecting, Receiving, Verifying, Done };

    void onConnected();
    void onReadyRead();
    void onClosed();
    void onTimeout();
    void perform(ArrivalStep step);
    void verify();
    void fail();
    void abandon();
    void finish(UpdateOutcome outcome);
    void showStatus(const std::string& text);

    HttpClient& m_client;
    ProcessLauncher& m_launcher;
    StatusCallback m_status;
    UpdateVerification m_verification;
    UpdateDownloadLimits m_limits;

    QTcpSocket* m_socket;
    QTimer m_connectTimer;
    QTimer m_downloadTimer;
    QFile m_file;
    std::unique_ptr<UpdateReceiver> m_receiver;
    std::unique_ptr<ui::Worker> m_verifier;
    State m_state = State::Idle;
    unsigned m_generation = 0;
    bool m_fileCreated = false;
    QByteArray m_request;
    std::string m_url;
    std::string m_target;
    UpdateOutcome m_outcome;
    std::string m_lastStatus;
};

} // namespace ql::app
