#pragma once
// One window program per record file. The first program holds a lock on the record file's folder
// for as long as it runs (the kernel drops it when the process ends, however it ends) and listens
// on a local socket named after the folder; a second program finds the lock taken, asks the first
// to come to the front and ends. The engine takes no part: its changes wait for the record
// file's own lock.

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;

namespace ql::app {

class MessageSink;

// A program started by its own self-update waits this long for the old one to end.
inline constexpr std::chrono::milliseconds kReplacedProgramWait{30000};

inline const QString kAlreadyRunningMessage =
    QStringLiteral("青鸾数策已经在运行，同一个记录文件只能由一个程序使用。已切换到正在运行的窗口。");

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(QString recordFolder, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other program uses the folder: the lock is this program's from now on. False
    // when another one holds it after `wait`; that one has been asked to come to the front. A
    // folder that cannot be locked (its file system keeps no locks) is not guarded.
    bool claim(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  signals:
    // A second program asked this one to come to the front.
    void raiseRequested();

  private:
    QString serverName() const;

    QString m_folder;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

// Claims the folder for this program; when another one runs on it, says so in a message (the
// other one has been asked to come to the front) and returns false: the program then ends.
bool claimOrSay(SingleInstance& instance, MessageSink& messages,
                std::chrono::milliseconds wait = std::chrono::milliseconds(0));

// Brings the program's visible windows to the front, restored when minimised; the desktop may
// still refuse them the focus.
void raiseVisibleWindows();

} // namespace ql::app
