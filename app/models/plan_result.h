#pragma once
// The last plan the window shows: its publication text (as `编辑框` shows it), the codes it
// computed and the working set the reduction's digit boxes edit from them. The plan run writes it;
// the result area, the reduction group and the chat sender follow it. A user's edit of `编辑框` is
// an edit of the text here.

#include <QObject>
#include <QString>

namespace ql::app {

class PlanResult : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    const QString& text() const { return m_text; }
    const QString& codes() const { return m_codes; }
    const QString& workingCodes() const { return m_workingCodes; }

    // A plan run's result: its text, and its codes, which are the working set again.
    void setPlan(const QString& text, const QString& codes);
    void setText(const QString& text);
    // The codes alone (a refused rerun clears them); the working set starts from them again.
    void setCodes(const QString& codes);
    void setWorkingCodes(const QString& codes);

  signals:
    void textChanged(const QString& text);
    void codesChanged(const QString& codes);
    void workingCodesChanged(const QString& codes);

  private:
    QString m_text;
    QString m_codes;
    QString m_workingCodes;
};

} // namespace ql::app
