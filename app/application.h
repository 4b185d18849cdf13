#pragma once
// The program's start-up and shutdown: the record file, the windows and their controllers.

#include "app/main_window.h"
#include "app/message_sink.h"
#include "app/plan_kind_controller.h"
#include "app/start_window.h"
#include "store/table_store.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ql::app {

inline const QString kStoreFileName = QStringLiteral("planbook.ini");
inline const QString kStoreOpenFailedMessage = QStringLiteral("配置文件读入失败：");

class Application : public QObject {
    Q_OBJECT
public:
    // Message boxes go to `messages`; the program passes modal boxes, tests a recorder.
    Application(QString runDirectory, MessageSink& messages);
    ~Application() override;

    // Start-up in order: hidden main window with its title, the record file created from the seed
    // when missing and opened, the start window, the settings of 定位计划. False when the record
    // file cannot be opened (the message has been shown; the program ends with code 0).
    bool start();

    MainWindow& mainWindow() { return m_main; }
    StartWindow& startWindow() { return m_start; }
    TableStore& store() { return m_store; }

    // Saves the current kind's settings; the main window's closing calls it before the program ends.
    void shutDown();

signals:
    void finished();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString m_runDirectory;
    MessageSink& m_messages;
    TableStore m_store;
    MainWindow m_main;
    StartWindow m_start;
    std::unique_ptr<PlanKindController> m_planKinds;
    bool m_shutDown = false;
};

// The window title: the deciphered prefix, " V" and the version text.
QString windowTitle();

} // namespace ql::app
