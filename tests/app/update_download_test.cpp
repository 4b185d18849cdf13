// The self-update download against qingluan-server on a free loopback port: a whole signed
// download that takes the program's place, a file under another key, a file under the size
// minimum, an answer larger than any update, and the ways a connection can fail (refused, silent,
// cut short), each ending in the failure status within its time-out and leaving no file behind.

#include "app/controllers/update_download.h"

#include "net/http_request.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ql::app {
namespace {

#if defined(QL_SERVER_PROGRAM)
// Path of the server program, taken from whichever build definition is given. It is empty when
// neither is defined, and SetUp then skips every test.
const QString kServerProgram = QStringLiteral(QL_SERVER_PROGRAM);
#elif defined(QL_SERVER_BINARY)
const QString kServerProgram = QStringLiteral(QL_SERVER_BINARY);
#else
const QString kServerProgram;
#endif

// Bound for each wait on a process or a connection; run() allows twice this for a whole download.
constexpr int kWaitMilliseconds = 30000;
const QString kFailedStatus = QString::fromUtf8(kUpdateFailedStatus.data(), kUpdateFailedStatus.size());
const QString kCompleteStatus = QString::fromUtf8(kUpdateCompleteStatus.data(), kUpdateCompleteStatus.size());

// A file that cannot be opened gives an empty array, so a missing file compares equal to an empty
// one.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes follow i * 7 % 253, so they vary and the pattern repeats only every 253 bytes; for
// example, byte 37 is 259 % 253 = 6.
QByteArray patternBytes(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 253);
    return bytes;
}

// Runs the server's keygen subcommand into dir. The result is true only when it exits normally
// with code 0 within the wait.
bool runKeygen(const QString& dir) {
    QProcess keygen;
    keygen.start(kServerProgram, {"keygen", dir});
    return keygen.waitForFinished(kWaitMilliseconds) && keygen.exitStatus() == QProcess::NormalExit &&
           keygen.exitCode() == 0;
}

// A qingluan-server serving `update` as its update file, signed with the key in `keyDir`.
class ServerProcess {
  public:
    // The update file is written first, then the server starts on port 0 so the system picks a
    // free port. Standard output is read until a line holding "listening on ", and the text after
    // those 13 characters up to the newline becomes the base URL. If the write fails, the process
    // ends or the deadline passes, m_base stays empty and running() is false.
    ServerProcess(const QString& dataDir, const QString& keyDir, const QByteArray& update) {
        QDir().mkpath(dataDir + "/update");
        QFile file(dataDir + "/update/qingluan-update");
        if (!file.open(QIODevice::WriteOnly) || file.write(update) != update.size())
            return;
        file.close();
        m_process.start(kServerProgram, {"serve", "--listen", "127.0.0.1:0", "--data", dataDir,
                                         "--signing-key", keyDir + "/signing-key.pem"});
        QByteArray output;
        const QDeadlineTimer deadline(kWaitMilliseconds);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            output += m_process.readAllStandardOutput();
            const qsizetype at = output.indexOf("listening on ");
            const qsizetype end = at < 0 ? -1 : output.indexOf('\n', at);
            if (end >= 0) {
                m_base = QString::fromUtf8(output.mid(at + 13, end - at - 13));
                return;
            }
        }
    }
    // terminate asks the server to stop. kill follows if it has not ended within 5 s, and a last
    // wait collects it.
    ~ServerProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The update's path on the server, appended to the base URL read at start-up.
    std::string updateUrl() const { return (m_base + "/ql/update/qingluan-update").toStdString(); }
    bool running() const { return !m_base.isEmpty(); }

  private:
    QProcess m_process;
    QString m_base;
};

// Records each start instead of running anything and always reports success. Both lists are
// changed under the mutex, so starts from more than one thread do not interleave.
class RecordingLauncher : public ProcessLauncher {
  public:
    bool start(const std::string& program, const std::vector<std::string>& arguments) override {
        const std::lock_guard lock(m_mutex);
        programs.push_back(program);
        argumentLists.push_back(arguments);
        return true;
    }
    std::vector<std::string> programs;
    std::vector<std::vector<std::string>> argumentLists;

  private:
    std::mutex m_mutex;
};

QString readHexKey(const QString& keyDir) {
    return QString::fromLatin1(fileBytes(keyDir + "/signing-key.pub.hex")).trimmed();
}

class UpdateDownloadTest : public ::testing::Test {
  protected:
    // Runs once per suite: it makes two key pairs, a 600000-byte update and two servers. Each
    // early return leaves the server pointers null, which SetUp turns into a failed assertion in
    // every test. The exception is an empty program path, where SetUp skips instead.
    static void SetUpTestSuite() {
        if (kServerProgram.isEmpty() || !QFile::exists(kServerProgram))
            return;
        s_dir = std::make_unique<QTemporaryDir>();
        const QString keys = s_dir->filePath("keys");
        const QString otherKeys = s_dir->filePath("other-keys");
        if (!runKeygen(keys) || !runKeygen(otherKeys))
            return;
        s_publicKeyHex = readHexKey(keys).toStdString();
        s_otherKeyHex = readHexKey(otherKeys).toStdString();
        s_update = patternBytes(600000);
        s_server = std::make_unique<ServerProcess>(s_dir->filePath("data"), keys, s_update);
        // One byte under the minimum, signed like a real build, so only the size test refuses it.
        s_smallServer =
            std::make_unique<ServerProcess>(s_dir->filePath("small-data"), keys, patternBytes(511999));
    }

    static void TearDownTestSuite() {
        s_server.reset();
        s_smallServer.reset();
        s_dir.reset();
    }

    // Each test gets a fresh folder holding an old build named qingluan and the download target
    // for version 3.0.0. The download must leave either the new build under that name or the old
    // one unchanged.
    void SetUp() override {
        if (kServerProgram.isEmpty())
            GTEST_SKIP() << "qingluan-server is not part of this build";
        ASSERT_TRUE(s_server && s_server->running()) << "qingluan-server did not start";
        ASSERT_TRUE(s_smallServer && s_smallServer->running());
        ASSERT_EQ(s_publicKeyHex.size(), 64u);
        ASSERT_EQ(s_otherKeyHex.size(), 64u);
        ASSERT_TRUE(m_folder.isValid());
        m_target = QString::fromStdString(*updateDownloadPath(m_folder.path().toStdString(), "3.0.0"));
        m_program = m_folder.filePath("qingluan");
        QFile program(m_program);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(kOldBuild);
    }

    // Verification is given the key under test, the program path in this folder, and 4242, which
    // reappears in the expected replacementArguments.
    UpdateVerification verification(const std::string& keyHex) const {
        return {keyHex, m_program.toStdString(), 4242};
    }

    // The program folder as it was before the download: the old build under its name, nothing else.
    void expectFolderAsBefore() const {
        EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"qingluan"});
        EXPECT_EQ(fileBytes(m_program), kOldBuild);
    }

    // Statuses the download reports are appended to m_statuses in order, so back() is always the
    // last one; limits default to UpdateDownloadLimits{}.
    std::unique_ptr<UpdateDownload> makeDownload(const std::string& keyHex,
                                                 UpdateDownloadLimits limits = {}) {
        return std::make_unique<UpdateDownload>(
            m_client, m_launcher, [this](const QString& status) { m_statuses.push_back(status); },
            verification(keyHex), limits);
    }

    // Starts the download and waits (bounded) for its end.
    bool run(UpdateDownload& download, const std::string& url) {
        // startUpdate is called with 80 and the target path as given. qWaitFor processes events
        // while it polls done(), because the download advances only through the event loop.
        download.startUpdate(url, 80, m_target.toStdString());
        return QTest::qWaitFor([&] { return download.done(); }, 2 * kWaitMilliseconds);
    }

    // Every failure has the same outcome: not started, not marked unverified, the failure title
    // and message, kFailedStatus as the last status, and nothing launched.
    void expectFailure(const UpdateDownload& download) const {
        EXPECT_FALSE(download.outcome().started);
        EXPECT_FALSE(download.outcome().unverified);
        EXPECT_EQ(download.outcome().messageTitle, kUpdateFailedTitle);
        EXPECT_EQ(download.outcome().message, kUpdateFailedMessage);
        ASSERT_FALSE(m_statuses.isEmpty());
        EXPECT_EQ(m_statuses.back(), kFailedStatus);
        EXPECT_TRUE(m_launcher.programs.empty());
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<ServerProcess> s_server;
    static inline std::unique_ptr<ServerProcess> s_smallServer;
    static inline std::string s_publicKeyHex;
    static inline std::string s_otherKeyHex;
    static inline QByteArray s_update;

    static inline const QByteArray kOldBuild = "old build";
    QTemporaryDir m_folder;
    QString m_target;
    QString m_program;
    HttpClient m_client{{std::string(), 10}};
    RecordingLauncher m_launcher;
    QStringList m_statuses;
};

// The download owns a socket named 客户1 from construction on. After a good download the program
// file holds exactly the update bytes and is the folder's only file. The launcher gets one start
// of the program at its own path, with replacementArguments built from that path twice and 4242.
TEST_F(UpdateDownloadTest, ASignedDownloadTakesTheProgramsPlaceUnderItsNameAndStartsIt) {
    auto download = makeDownload(s_publicKeyHex);
    EXPECT_NE(download->findChild<QTcpSocket*>(QStringLiteral("客户1")), nullptr);
    ASSERT_TRUE(run(*download, s_server->updateUrl()));

    EXPECT_TRUE(download->outcome().started);
    EXPECT_TRUE(download->outcome().messageTitle.empty());
    // Whatever started "qingluan" from this folder now starts the new version; nothing else is left.
    EXPECT_EQ(fileBytes(m_program), s_update);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"qingluan"});
    const std::string program = m_program.toStdString();
    ASSERT_EQ(m_launcher.programs.size(), 1u);
    EXPECT_EQ(m_launcher.programs[0], program);
    EXPECT_EQ(m_launcher.argumentLists[0], replacementArguments(program, program, 4242));
    // At least one progress status comes before the completion status.
    ASSERT_GE(m_statuses.size(), 2);
    // Progress at the first arrival and every fiftieth, then the completion.
    for (qsizetype i = 0; i + 1 < m_statuses.size(); ++i)
        EXPECT_TRUE(m_statuses[i].startsWith(QStringLiteral("升级中   ")) && m_statuses[i].endsWith('%'))
            << m_statuses[i].toStdString();
    EXPECT_EQ(m_statuses.back(), kCompleteStatus);
}

TEST_F(UpdateDownloadTest, AFileThatCannotBeVerifiedIsDeletedAndNotStarted) {
    // In both cases the file downloads completely, as kCompleteStatus shows, and then fails
    // verification. A key other than the signer's gives WrongSignature, and an empty key gives
    // NoKey. Either way the last status is the unverified one, nothing is launched, and the folder
    // is as before.
    const struct {
        const char* name;
        std::string keyHex;
        UnverifiedReason reason;
    } cases[] = {
        {"signed with another key", s_otherKeyHex, UnverifiedReason::WrongSignature},
        {"a build without a public key", std::string(), UnverifiedReason::NoKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_statuses.clear();
        auto download = makeDownload(c.keyHex);
        ASSERT_TRUE(run(*download, s_server->updateUrl()));
        EXPECT_FALSE(download->outcome().started);
        EXPECT_TRUE(download->outcome().unverified);
        EXPECT_EQ(download->outcome().message, unverifiedUpdateMessage(c.reason));
        EXPECT_TRUE(m_statuses.contains(kCompleteStatus)); // the download itself went through
        EXPECT_EQ(m_statuses.back().toStdString(), kUpdateUnverifiedStatus);
        EXPECT_TRUE(m_launcher.programs.empty());
        expectFolderAsBefore();
    }
}

// All 511999 bytes arrive and the download completes, then the size test fails. The outcome is the
// general failure, not the unverified one.
TEST_F(UpdateDownloadTest, AFileUnderTheMinimumSizeFailsTheSizeTestAndGoes) {
    auto download = makeDownload(s_publicKeyHex);
    ASSERT_TRUE(run(*download, s_smallServer->updateUrl()));
    expectFailure(*download);
    EXPECT_TRUE(m_statuses.contains(kCompleteStatus));
    expectFolderAsBefore();
}

// The bytes of the files in `folder`, counted as the disk holds them.
qint64 folderBytes(const QString& folder) {
    qint64 total = 0;
    // Only files directly in the folder are summed, which is where the download writes.
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        total += file.size();
    return total;
}

// On each request the peer answers with a length of 4294967296 (2^32) and a 1 MiB piece. Every
// bytesWritten adds another piece whenever less than one piece is queued, so data keeps flowing
// while the send buffer stays bounded.
TEST_F(UpdateDownloadTest, AnAnswerLargerThanAnyUpdateIsRefusedAndTheFolderNeverHoldsMore) {
    // Announces 4 GB and sends as fast as the connection takes it, until the program hangs up.
    QTcpServer flood;
    ASSERT_TRUE(flood.listen(QHostAddress::LocalHost, 0));
    const QByteArray piece(1 << 20, 'x');
    QObject::connect(&flood, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = flood.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, &piece] {
            peer->readAll();
            peer->write("HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n");
            peer->write(piece);
        });
        QObject::connect(peer, &QTcpSocket::bytesWritten, peer, [peer, &piece] {
            if (peer->bytesToWrite() < piece.size())
                peer->write(piece);
        });
    });
    // A 1 ms timer samples the folder size during the whole download. The largest sample must
    // never exceed kMaximumUpdateBytes plus the old build, whatever Content-Length announced.
    qint64 largest = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { largest = std::max(largest, folderBytes(m_folder.path())); });
    watch.start(1);

    auto download = makeDownload(s_publicKeyHex, {30000, 20000});
    ASSERT_TRUE(run(*download, "http://127.0.0.1:" + std::to_string(flood.serverPort()) + "/u"));
    watch.stop();
    expectFailure(*download);
    expectFolderAsBefore();
    EXPECT_LE(largest, kMaximumUpdateBytes + kOldBuild.size());
}

// Listens on a free loopback port and closes it again, so a connection to that port is very likely
// refused.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A loopback listener whose queue of connections is full: the system drops further connection
// requests, so a new connection waits as one to an address where nothing answers would, without
// any traffic leaving the machine.
class FullListener {
  public:
    // Binds the loopback address with port 0 and a backlog of 0, and getsockname reads back the
    // port the system chose. Two non-blocking fillers then connect without being accepted. Their
    // connect results go unchecked, because a non-blocking connect returns before the handshake
    // ends. On any failure m_port stays 0, which the test asserts against.
    FullListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        for (int& filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
        }
        QTest::qWait(100); // the fillers' handshakes fill the queue
    }
    ~FullListener() {
        for (const int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

  private:
    int m_listener = -1;
    int m_fillers[2] = {-1, -1};
    quint16 m_port = 0;
};

// Five ways to fail: a refused port, a URL naming no host, and a server that accepts and never
// answers, with limits {30000, 500}. The others are an answer that announces 600000 bytes but
// sends 1000 and hangs up, and a connection stuck in the full listener's queue, with limits {300,
// 600000}. Each must end in the failure outcome and leave no file at the target path.
TEST_F(UpdateDownloadTest, ConnectionsThatCannotCarryTheFileEndInTheFailureStatus) {
    // A listener that takes the request and never answers, and one that cuts the answer short.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QTcpServer shortAnswer;
    ASSERT_TRUE(shortAnswer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&shortAnswer, &QTcpServer::newConnection, [&shortAnswer] {
        QTcpSocket* peer = shortAnswer.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
            peer->readAll();
            peer->write("HTTP/1.1 200 OK\r\nContent-Length: 600000\r\n\r\n" + QByteArray(1000, 'x'));
            peer->disconnectFromHost();
        });
    });

    const FullListener full;
    ASSERT_NE(full.port(), 0);
    const struct {
        const char* name;
        std::string url;
        UpdateDownloadLimits limits;
    } cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/ql/update/qingluan-update", {}},
        {"host that names no address", "-1", {}},
        {"silent server", "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/u", {30000, 500}},
        {"answer cut short", "http://127.0.0.1:" + std::to_string(shortAnswer.serverPort()) + "/u", {}},
        {"a connection that is never taken",
         "http://127.0.0.1:" + std::to_string(full.port()) + "/u",
         {300, 600000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_statuses.clear();
        auto download = makeDownload(s_publicKeyHex, c.limits);
        ASSERT_TRUE(run(*download, c.url));
        expectFailure(*download);
        EXPECT_FALSE(QFile::exists(m_target));
    }
}

// The first start reaches the silent server, whose pending connection shows the request went out.
// run then starts again against the real server, and the outcome is a single launch with the new
// build in place.
TEST_F(UpdateDownloadTest, ANewStartAbandonsTheRunningDownload) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto download = makeDownload(s_publicKeyHex);
    download->startUpdate("http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/u", 80,
                          m_target.toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, kWaitMilliseconds));
    ASSERT_TRUE(run(*download, s_server->updateUrl()));
    EXPECT_TRUE(download->outcome().started);
    EXPECT_EQ(fileBytes(m_program), s_update);
    EXPECT_EQ(m_launcher.programs.size(), 1u);
}

} // namespace
} // namespace ql::app
