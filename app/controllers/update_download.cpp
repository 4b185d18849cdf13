/*
 * Drives one self-update download at a time as a state machine that goes Idle, Connecting,
 * Receiving, Verifying, Done. startUpdate connects the socket and arms two single-shot timers, and
 * onConnected sends the prepared request. Each readyRead hands its bytes to the UpdateReceiver,
 * whose ArrivalStep tells perform whether to create the file, what to write, which statuses to
 * show and whether the answer is complete. A complete file goes to verify, which reads the
 * signature and installs on a worker and comes back through finish. Every early end goes through
 * fail, which removes a file this run created.
 */
#include "app/controllers/update_download.h"

#include "net/http_request.h"
#include "net/plain_read.h"
#include "net/update_request.h"
#include "net/update_signature.h"
#include "ui/qt_text.h"
#include "ui/worker.h"

#include <ql_build_settings.h>

#include <QCoreApplication>
#include <QTcpSocket>

namespace ql::app {

// Packs the build's public key, the path updatedProgramPath derives from the run directory and the
// running executable, and this process's id; installUpdate later receives these as the key, the
// program to replace and the pid to wait for.
UpdateVerification programVerification(const std::string& runDirectory) {
    return {std::string(build::kUpdatePublicKeyHex),
            updatedProgramPath(runDirectory, runningExecutablePath()),
            static_cast<long long>(QCoreApplication::applicationPid())};
}

// The socket is a child of this object, so it is deleted with it; both timers are single-shot, so
// each fires at most once per start.
UpdateDownload::UpdateDownload(HttpClient& client, ProcessLauncher& launcher, StatusCallback status,
                               UpdateVerification verification, UpdateDownloadLimits limits, QObject* parent)
    : QObject(parent), m_client(client), m_launcher(launcher), m_status(std::move(status)),
      m_verification(std::move(verification)), m_limits(limits), m_socket(new QTcpSocket(this)) {
    m_socket->setObjectName(QStringLiteral("客户1"));
    // Arrivals are written out every few of them; a bounded socket buffer keeps what waits for the
    // next write bounded too, and lets the sender wait while the disk catches up.
    m_socket->setReadBufferSize(kUpdateSocketBuffer);
    m_connectTimer.setSingleShot(true);
    m_downloadTimer.setSingleShot(true);
    connect(m_socket, &QTcpSocket::connected, this, &UpdateDownload::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &UpdateDownload::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &UpdateDownload::onClosed);
    // An error is handled like a disconnect; when both arrive for one failure, the second finds
    // the state past Receiving and does nothing.
    connect(m_socket, &QTcpSocket::errorOccurred, this, &UpdateDownload::onClosed);
    // Both timers share onTimeout: the connect timer stops once connected, the download timer only
    // once the answer is complete, so either firing while still connecting or receiving fails the
    // download.
    connect(&m_connectTimer, &QTimer::timeout, this, &UpdateDownload::onTimeout);
    connect(&m_downloadTimer, &QTimer::timeout, this, &UpdateDownload::onTimeout);
}

UpdateDownload::~UpdateDownload() {
    abandon();
}

// The verifier is joined here; it leaves its signature read within about a second when cancelled.
// A download that had not ended takes its file with it: a partial or unchecked file is no program.
void UpdateDownload::abandon() {
    // running() is read before the state is forced to Done, since afterwards it would always be
    // false.
    const bool unfinished = running();
    m_state = State::Done;
    m_verifier.reset();
    m_socket->abort();
    m_file.close();
    // m_fileCreated limits removal to a file this run opened, so a target this download never
    // wrote is left alone.
    if (unfinished && m_fileCreated)
        QFile::remove(ui::qt(m_target));
    m_fileCreated = false;
}

void UpdateDownload::startUpdate(const std::string& url, int port, const std::string& target) {
    // Incrementing before abandon makes a fail still queued from the previous start see another
    // generation and do nothing, so it cannot end the new download.
    ++m_generation;
    abandon();
    m_state = State::Idle;
    // A fresh receiver per start, so nothing of an earlier answer carries over.
    m_receiver = std::make_unique<UpdateReceiver>();
    m_outcome = {};
    // Cleared so finish shows the outcome's status even when it equals the last status of the
    // previous run.
    m_lastStatus.clear();
    m_url = url;
    m_target = target;

    const UpdateRequest request = updateRequest(url, port);
    m_state = State::Connecting;
    // Both timers run from the start: with the defaults the connection must stand within 30000 ms
    // and the whole transfer, connection included, must end within 600000 ms.
    m_connectTimer.start(m_limits.connectMilliseconds);
    m_downloadTimer.start(m_limits.downloadMilliseconds);
    if (request.connectHost.empty() || request.connectPort <= 0) {
        // No address to connect to: the failure comes like a refused connection, from the event loop.
        QMetaObject::invokeMethod(
            this,
            [this, generation = m_generation] {
                if (generation == m_generation)
                    fail();
            },
            Qt::QueuedConnection);
        return;
    }
    // Kept until onConnected writes it.
    m_request = QByteArray(request.text.data(), static_cast<qsizetype>(request.text.size()));
    m_socket->connectToHost(ui::qt(request.connectHost), static_cast<quint16>(request.connectPort));
}

void UpdateDownload::onConnected() {
    // A connected signal that comes after a failure or an abandon is ignored by this state check.
    if (m_state != State::Connecting)
        return;
    m_connectTimer.stop();
    m_state = State::Receiving;
    m_socket->write(m_request);
}

void UpdateDownload::onReadyRead() {
    if (m_state != State::Receiving)
        return;
    // The socket's read buffer is bounded by kUpdateSocketBuffer, so one call takes at most that
    // much.
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    perform(m_receiver->receive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

void UpdateDownload::perform(ArrivalStep step) {
    // The step is applied in order: size test, file creation, write, statuses, completion; any
    // failure returns at once, so no status is shown after a failed write.
    if (step.tooLarge) {
        fail();
        return;
    }
    if (step.createFile) {
        m_file.setFileName(ui::qt(m_target));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fail();
            return;
        }
        // Set only after a successful open, so fail removes only a file this download opened.
        m_fileCreated = true;
    }
    // A short write counts as a failure: writing 65536 bytes and getting 4096 back ends the
    // download and removes the file.
    if (!step.write.empty() && m_file.write(step.write.data(), static_cast<qint64>(step.write.size())) !=
                                   static_cast<qint64>(step.write.size())) {
        fail();
        return;
    }
    for (const std::string& status : step.statuses)
        showStatus(status);
    if (!step.complete)
        return;
    // The file is closed before verification, so the installer reads it with every written byte
    // flushed.
    m_file.close();
    m_downloadTimer.stop();
    // The state moves to Verifying before disconnectFromHost, so the disconnect's onClosed neither
    // re-reads nor fails.
    m_state = State::Verifying;
    m_socket->disconnectFromHost();
    verify();
}

void UpdateDownload::onClosed() {
    // Bytes still buffered are read first, so an answer whose last bytes came with the close can
    // still complete; only a still-incomplete answer is then failed.
    if (m_state == State::Receiving && m_socket->bytesAvailable() > 0)
        onReadyRead(); // what came with the close still counts
    if (m_state == State::Connecting || m_state == State::Receiving)
        fail();
}

void UpdateDownload::onTimeout() {
    if (m_state == State::Connecting || m_state == State::Receiving)
        fail();
}

void UpdateDownload::verify() {
    const std::string signatureUrl = updateSignatureUrl(m_url);
    // The URL, target and verification are captured as copies, so a later startUpdate cannot
    // change what the worker reads; the client and launcher are captured as references.
    m_verifier = std::make_unique<ui::Worker>(
        this, [this, &client = m_client, &launcher = m_launcher, signatureUrl, target = m_target,
               verification = m_verification](const ui::WorkerLink& link) {
            const HttpResponse answer = plainRead(client, signatureUrl, kSignatureReplyLimit, &link.token());
            std::string signature;
            // A failed read, a status other than 200 or an unreadable signature all leave the
            // signature empty, and it is passed to installUpdate as is.
            if (answer.ok && answer.status == 200)
                signature = readSignature(answer.body).value_or(std::string());
            // Checked after the read, the one step that waits on the network, so an abandoned
            // download neither installs nor delivers.
            if (link.cancelled())
                return;
            const std::string publicKey = readPublicKeyHex(verification.publicKeyHex).value_or(std::string());
            UpdateOutcome outcome = installUpdate(target, signature, publicKey, verification.program,
                                                  verification.runningPid, launcher);
            link.deliver([this, outcome = std::move(outcome)] { finish(outcome); });
        });
}

void UpdateDownload::fail() {
    // Once Idle or Done, further calls from a second error, a late timer or the queued no-address
    // call do nothing.
    if (m_state == State::Idle || m_state == State::Done)
        return;
    m_connectTimer.stop();
    m_downloadTimer.stop();
    m_state = State::Verifying; // no socket event may come in between
    m_socket->abort();
    // A partial file is no program: it goes rather than lie beside the old one.
    if (m_file.isOpen())
        m_file.close();
    if (m_fileCreated)
        QFile::remove(ui::qt(m_target));
    finish(failedUpdate());
}

void UpdateDownload::finish(UpdateOutcome outcome) {
    m_state = State::Done;
    m_outcome = std::move(outcome);
    if (m_outcome.status != m_lastStatus) // a started program already says so
        showStatus(m_outcome.status);
    // Emitted last, so receivers see the Done state and the stored outcome.
    emit finished();
}

void UpdateDownload::showStatus(const std::string& text) {
    // Recorded even without a callback, so finish can still compare against it.
    m_lastStatus = text;
    if (m_status)
        m_status(ui::qt(text));
}

} // namespace ql::app
