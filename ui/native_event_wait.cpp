/*
 * Runs the Qt event loop until a native event passes a caller's predicate or a deadline passes. A
 * filter on the application sees each native event, keeps the first match and lets every event
 * through. The loop checks the filter's flag and removes the filter before returning.
 */
#include "ui/native_event_wait.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace ql::ui {
namespace {

class MatchFilter : public QAbstractNativeEventFilter {
  public:
    MatchFilter(const char* eventType, const std::function<bool(const void*)>& matches)
        : m_eventType(eventType), m_matches(matches) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (!m_matched && eventType == m_eventType && m_matches(message))
            m_matched = true;
        return false; // the event goes on to its usual handler
    }
    bool matched() const { return m_matched; }

  private:
    const char* m_eventType;
    // Held by reference, so the caller's function object must outlive the filter;
    // processEventsUntilNative keeps both alive for the filter's whole life.
    const std::function<bool(const void*)>& m_matches;
    bool m_matched = false;
};

} // namespace

bool processEventsUntilNative(const char* eventType, const std::function<bool(const void* event)>& matches,
                              int timeoutMs) {
    MatchFilter filter(eventType, matches);
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    // A short timer wakes the waiting loop, so the deadline holds when nothing arrives.
    QTimer wake;
    wake.start(10);
    // A negative timeout makes a deadline that never expires, so only a match ends the loop.
    const QDeadlineTimer deadline(timeoutMs);
    while (!filter.matched() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    // The filter lives on this stack frame, so it must be removed before the function returns.
    QCoreApplication::instance()->removeNativeEventFilter(&filter);
    return filter.matched();
}

} // namespace ql::ui
