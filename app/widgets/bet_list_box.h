#pragma once
// The multi-line box of a bet list: up to 10^5 bets (about 600 kB of text). One paragraph of that
// size takes the window seconds to lay out, so the box holds the list in paragraphs of a few lines
// each, whose document can be built on a worker; reading the box joins the bets with blanks again.

#include <QPlainTextEdit>

#include <memory>
#include <string>
#include <string_view>

class QTextDocument;
class QThread;

namespace ql::app {

class BetListBox : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit BetListBox(QWidget* parent = nullptr);

    // How many bets of `digits` characters make whole lines of the box: the paragraph length.
    int betsPerParagraph(int digits) const;

    // The document of a bet list (bets joined by single blanks), `perParagraph` bets to a
    // paragraph, built on any thread and handed to `owner` (the box's thread).
    static std::unique_ptr<QTextDocument> buildDocument(std::string_view bets, int perParagraph,
                                                        const QFont& font, QThread* owner);

    // Shows a document of buildDocument in place of the present one, which is deleted.
    void showDocument(std::unique_ptr<QTextDocument> document);
    // Shows a bet list or a short text, built here.
    void showBets(std::string_view bets, int digits);
    void showText(const QString& text);

    // The text with every line break read as a blank: the bet list as the reduction wrote it.
    std::string bets() const;
};

} // namespace ql::app
