/*
 * Shows a bet list and the filters that reduce plan digits to single bets, and runs the reduction
 * either on the window's thread or on m_worker. bind supplies the callbacks that read the plan
 * type, the plan digits and the working digits, and that write the working digits back. attach
 * supplies the clipboard and message sink and connects the three links, so the links do nothing
 * before it is called. Each reduction first counts its bets: too many are refused, a few are built
 * at once, and the rest are built on the worker and delivered back, with any earlier run cancelled
 * first.
 */
#include "app/panels/reduction_panel.h"

#include "app/widgets/bet_list_box.h"
#include "app/widgets/form_builder.h"
#include "app/widgets/message_sink.h"
#include "chat/clipboard.h"
#include "plans/plan_family.h"
#include "ui/qt_text.h"

#include <QTextDocument>

#include <memory>

namespace ql::app {

ReductionPanel::ReductionPanel(QWidget* parent) : QGroupBox(QStringLiteral("单式计划号码缩水"), parent) {
    setObjectName(QStringLiteral("分组框5"));
    const FormBuilder r(this);
    // Opaque, so the value labels beneath the result page stay hidden under it.
    setAutoFillBackground(true);
    bets = new BetListBox(this);
    bets->setObjectName(QStringLiteral("缩水号码编辑框"));
    bets->setGeometry(6, 18, 176, 92);

    const FormBuilder d(r.group("分组框6", QStringLiteral("保留组选计划号"), {188, 10, 252, 58}));
    // Boxes are laid out five to a row: digit 7 sits at x = 8 + 2 × 48 = 104, y = 16 + 19 = 35.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int digit = static_cast<int>(i);
        const QByteArray name = "选" + QByteArray::number(digit);
        digits[i] = d.checkBox(name.constData(), QString::number(digit),
                               {8 + (digit % 5) * 48, 16 + (digit / 5) * 19, 44, 18});
        // A click (not the reset setting the boxes) edits the working set.
        connect(digits[i], &QCheckBox::clicked, this,
                [this, digit](bool kept) { editWorkingSet(digit, kept); });
    }
    const FormBuilder parity(r.group("分组框9", QStringLiteral("号码单双"), {188, 70, 84, 40}));
    odd = parity.checkBox("单选择框", QStringLiteral("单"), {6, 17, 38, 18});
    even = parity.checkBox("双选择框", QStringLiteral("双"), {44, 17, 38, 18});
    // Both parity filters start checked; the three type filters start unchecked until reinitialise
    // checks them all.
    odd->setChecked(true);
    even->setChecked(true);
    const FormBuilder kinds(r.group("分组框8", QStringLiteral("号码类型"), {276, 70, 164, 40}));
    leopard = kinds.checkBox("豹子选择框", QStringLiteral("豹子"), {6, 17, 52, 18});
    group3 = kinds.checkBox("组三选择框", QStringLiteral("组三"), {58, 17, 52, 18});
    group6 = kinds.checkBox("组六选择框", QStringLiteral("组六"), {110, 17, 52, 18});

    resetLink = r.link("重新初始号码超级链接框3", QStringLiteral("重新初始号码"), {6, 114, 82, 18});
    copyLink = r.link("超级链接框3", kCopyBetsCaption, {96, 114, 82, 18});
    reduceLink = r.link("开始缩水号码超级链接框2", QStringLiteral("开始缩水号码"), {186, 114, 82, 18});
    r.label("标签134", QStringLiteral("注数"), {290, 114, 28, 18});
    betCount = r.label("缩水后数标签", QStringLiteral("120"), {320, 114, 120, 18});

    // A single-shot timer restores the copy link's caption after copyBets; calling start() again
    // restarts the wait.
    m_copied.setSingleShot(true);
    m_copied.setTimerType(Qt::PreciseTimer);
    connect(&m_copied, &QTimer::timeout, this, [this] { copyLink->setText(kCopyBetsCaption); });
}

ReductionPanel::~ReductionPanel() {
    // Stopped first, because a running task captures this and uses bets and betCount.
    m_worker.stop();
}

void ReductionPanel::bind(ReductionSource source) {
    m_source = std::move(source);
}

void ReductionPanel::attach(Clipboard& clipboard, MessageSink& messages) {
    m_clipboard = &clipboard;
    m_messages = &messages;
    // messages is captured by reference for the reset link, so the sink must live as long as the
    // connection.
    connect(resetLink, &LinkLabel::clicked, this, [this, &messages] { reinitialise(messages); });
    connect(reduceLink, &LinkLabel::clicked, this, &ReductionPanel::reduceWorkingSet);
    connect(copyLink, &LinkLabel::clicked, this, &ReductionPanel::copyBets);
}

ReductionFilters ReductionPanel::filters() const {
    ReductionFilters filters;
    filters.odd = odd->isChecked();
    filters.even = even->isChecked();
    filters.leopard = leopard->isChecked();
    filters.group3 = group3->isChecked();
    filters.group6 = group6->isChecked();
    return filters;
}

int ReductionPanel::starCount() const {
    // Without a plan-type callback the count is 1.
    return m_source.planType ? ql::starCount(m_source.planType().toStdString()) : 1;
}

void ReductionPanel::reinitialise(MessageSink& messages) {
    // Every filter is checked before reducing, so the reduction below sees all of them; group3 and
    // group6 stay enabled only for a three-star plan type.
    for (QCheckBox* filter : {leopard, group3, group6, odd, even})
        filter->setChecked(true);
    const bool threePositions = starCount() == 3;
    group3->setEnabled(threePositions);
    group6->setEnabled(threePositions);
    // An unbound planCodes callback reduces an empty digit text.
    const QString planDigits = m_source.planCodes ? m_source.planCodes() : QString();
    reduce(planDigits.toStdString(), &messages);
    // setChecked does not emit clicked, so marking the digits of the plan codes (boxes 0, 3, 5 and
    // 7 for "0357") leaves the working set untouched.
    for (std::size_t d = 0; d < digits.size(); ++d)
        digits[d]->setChecked(planDigits.contains(QChar(u'0' + static_cast<char16_t>(d))));
}

void ReductionPanel::reduceWorkingSet() {
    // repaint paints the text at once, because an inline reduction below blocks the thread until
    // it ends.
    bets->showText(kReducingText);
    bets->repaint();
    reduce(m_source.workingCodes ? m_source.workingCodes().toStdString() : std::string(), m_messages);
}

void ReductionPanel::reduce(const std::string& digitText, MessageSink* messages) {
    // Any earlier worker run is cancelled and m_reducing cleared first, so an older result cannot
    // overwrite this one.
    m_worker.cancel();
    m_reducing = false;
    const int stars = starCount();
    const ReductionFilters chosen = filters();
    const std::uint64_t count = countReducedBets(digitText, stars, chosen);
    // The count comes before any bet is built: above kMaxReducedBets the list and the count are
    // emptied and, given a sink, the message is shown.
    if (count > kMaxReducedBets) {
        bets->showText(QString());
        betCount->setText(QStringLiteral("0"));
        if (messages)
            messages->show(kTooManyBetsMessage);
        return;
    }
    // Up to kInlineReductionBets, the bets are built and shown on this thread at once.
    if (count <= kInlineReductionBets) {
        const ReducedBets reduced = reduceBets(digitText, stars, chosen);
        bets->showBets(reduced.text, stars);
        betCount->setText(QString::number(reduced.count));
        return;
    }

    bets->showText(kReducingText);
    // The paragraph size, the font and this thread are read here, on the window's thread, and
    // captured by value so the task touches no widget.
    const int perParagraph = bets->betsPerParagraph(stars);
    const QFont font = bets->font();
    QThread* owner = thread();
    m_reducing = true;
    m_worker.start([this, digitText, stars, chosen, perParagraph, font, owner](const ui::WorkerLink& link) {
        const ReducedBets reduced = reduceBets(digitText, stars, chosen);
        // A task cancelled while computing delivers nothing.
        if (link.cancelled())
            return;
        // Built here, so the window's thread only swaps documents. The delivery owns the document
        // alone: a dropped one takes it along on the window's thread, where it belongs.
        auto document = std::make_shared<std::unique_ptr<QTextDocument>>(
            BetListBox::buildDocument(reduced.text, perParagraph, font, owner));
        link.deliver([this, document = std::move(document), count = reduced.count] {
            m_reducing = false;
            bets->showDocument(std::move(*document));
            betCount->setText(QString::number(count));
        });
    });
}

void ReductionPanel::clearOutput() {
    // Cancelling first means a late result cannot refill the cleared list.
    m_worker.cancel();
    m_reducing = false;
    bets->showText(QString());
}

void ReductionPanel::editWorkingSet(int digit, bool kept) {
    // Does nothing until both working-code callbacks are bound.
    if (!m_source.workingCodes || !m_source.setWorkingCodes)
        return;
    const QChar character(u'0' + static_cast<char16_t>(digit));
    QString working = m_source.workingCodes();
    // Every copy of the digit is removed, then the digit is appended once if kept, so it appears
    // at most once and moves to the end: "357" with 5 kept becomes "375", and with 3 cleared
    // becomes "57".
    working.remove(character);
    if (kept)
        working.append(character);
    m_source.setWorkingCodes(working);
}

void ReductionPanel::copyBets() {
    // Nothing happens until attach has supplied a clipboard.
    if (!m_clipboard)
        return;
    // The caption changes and is repainted before the copy, so it shows while the clipboard is
    // written.
    copyLink->setText(kCopiedCaption);
    copyLink->repaint();
    m_clipboard->setText(bets->bets());
    // The caption comes back after a moment; the window goes on meanwhile.
    m_copied.start(kCopiedMilliseconds);
}

void ReductionPanel::reportFailure(const std::string& error) {
    // Clears the running flag and the list; the error reaches the user only once attach has
    // supplied a sink.
    m_reducing = false;
    bets->showText(QString());
    if (m_messages)
        workerFailureReport (*m_messages)(error);
}

} // namespace ql::app
