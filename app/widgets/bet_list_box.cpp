#include "app/widgets/bet_list_box.h"

#include "ui/qt_text.h"

#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QTextDocument>
#include <QThread>

#include <algorithm>

namespace ql::app {

namespace {

// About this many bets to a paragraph, rounded to whole lines of the box.
constexpr int kParagraphBets = 120;

} // namespace

BetListBox::BetListBox(QWidget* parent) : QPlainTextEdit(parent) {}

int BetListBox::betsPerParagraph(int digits) const {
    const QFontMetrics metrics(font());
    const int bet = metrics.horizontalAdvance(QString(std::max(digits, 1), QLatin1Char('0')));
    const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
    const int width = viewport()->width() - 2 * static_cast<int>(document()->documentMargin());
    // A line holds n bets when n bets and the n - 1 blanks between them fit its width.
    const int perLine = std::max(1, (width + blank) / std::max(1, bet + blank));
    return std::max(1, kParagraphBets / perLine) * perLine;
}

std::unique_ptr<QTextDocument> BetListBox::buildDocument(std::string_view bets, int perParagraph,
                                                         const QFont& font, QThread* owner) {
    QString text = ui::qt(bets);
    // Every perParagraph-th blank becomes a paragraph break.
    int blanks = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && ++blanks % std::max(1, perParagraph) == 0)
            text[i] = QLatin1Char('\n');
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font);
    document->setPlainText(text);
    document->moveToThread(owner);
    return document;
}

void BetListBox::showDocument(std::unique_ptr<QTextDocument> document) {
    // The plain-text layout is made here, on the box's thread, and lays out only what is shown.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    document->setParent(this);
    // The box's first document belongs to its text control, which deletes it on the change; the
    // later ones are the box's own.
    const QPointer<QTextDocument> previous = this->document();
    setDocument(document.release());
    if (previous && previous->parent() == this)
        delete previous;
}

void BetListBox::showBets(std::string_view bets, int digits) {
    showDocument(buildDocument(bets, betsPerParagraph(digits), font(), thread()));
}

void BetListBox::showText(const QString& text) {
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font());
    document->setPlainText(text);
    showDocument(std::move(document));
}

std::string BetListBox::bets() const {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.toStdString();
}

} // namespace ql::app
