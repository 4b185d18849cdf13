/*
 * Opens one platform window at a time and fills it from the 推荐平台 query, which runs on a worker. A
 * QPointer to the window's widget tells whether the window is still open. Closing the window
 * cancels the worker, and showAnswer drops any answer that arrives afterwards.
 */
#include "app/controllers/platform_opener.h"

#include "app/widgets/message_sink.h"
#include "base/text_split.h"
#include "ui/qt_text.h"

#include <QWidget>

namespace ql::app {

PlatformPages platformPages(std::string_view field) {
    // For example, "a*b*c" gives home a, sign-up b and notice c. Parts after the third are
    // ignored.
    const std::vector<std::string> parts = splitText(field, "*");
    if (parts.size() < 3)
        return {};
    // Only the notice goes through the display conversion; the two addresses are used as they are.
    return {ui::qt(parts[0]), ui::qt(parts[1]), ui::toDisplayText(parts[2])};
}

PlatformAnswer readPlatformPages(HttpTransport& client, const QueryConfig& config,
                                 const CancellationToken& token) {
    RemoteQuery query(client, config);
    // A result below one counts as unanswered.
    if (query.remoteQuery(kPlatformQuery, {}, &token) < 1)
        return {};
    // The field is taken from row 1, column 1 of the answer.
    return {true, platformPages(query.queryField(1, 1))};
}

PlatformOpener::PlatformOpener(PlatformWindowFactory factory, std::shared_ptr<HttpTransport> client,
                               QueryConfig query, MessageSink& messages)
    : m_factory(std::move(factory)), m_client(std::move(client)), m_query(std::move(query)),
      m_messages(messages), m_worker(this, workerFailureReport(messages)) {}

PlatformOpener::~PlatformOpener() {
    stop();
    // data() is null once the window has closed, so a closed window is not deleted again.
    delete m_widget.data();
}

void PlatformOpener::stop() {
    m_worker.stop();
}

void PlatformOpener::open() {
    // A live widget means the window is open. It is restored, raised and focused, and no second
    // query starts.
    if (m_widget) {
        if (m_widget->isMinimized())
            m_widget->showNormal();
        m_widget->raise();
        m_widget->activateWindow();
        return;
    }
    QString error;
    m_window = m_factory(error);
    if (!m_window) {
        m_messages.show(kPlatformUnavailable + error);
        return;
    }
    m_widget = m_window->widget();
    // Closing the window (退出 or its close box) ends it and its query; the program goes on.
    m_widget->setAttribute(Qt::WA_DeleteOnClose);
    // The window's destruction cancels the running query.
    connect(m_widget, &QObject::destroyed, this, [this] { m_worker.cancel(); });
    m_widget->show();
    m_window->showState(kPlatformQuerying);
    // The client and query are captured by value, so the worker does not read the opener's
    // members. The answer returns through deliver to showAnswer.
    m_worker.start([this, client = m_client, query = m_query](const ui::WorkerLink& link) {
        const PlatformAnswer answer = readPlatformPages(*client, query, link.token());
        link.deliver([this, answer] { showAnswer(answer); });
    });
}

void PlatformOpener::showAnswer(const PlatformAnswer& answer) {
    // An answer arriving after the window has closed is dropped.
    if (!m_widget)
        return;
    if (!answer.answered)
        m_window->showState(kPlatformQueryFailed);
    else
        m_window->showPages(answer.pages);
}

} // namespace ql::app
