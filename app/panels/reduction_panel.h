#pragma once
// The bet-reduction group `分组框5` "单式计划号码缩水": the single bets of the plan digits, the
// digits kept, the odd/even and kind filters, and the links that reduce, reset and copy. Small
// reductions run at once; large ones (up to 10^5 bets and more) on a worker, so the window never
// waits on them.

#include "reduction/bet_reduction.h"
#include "ui/worker.h"

#include <QGroupBox>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;

namespace ql {
class Clipboard;
}

namespace ql::app {

class BetListBox;
class LinkLabel;
class MessageSink;

inline const QString kReducingText = QStringLiteral("正在缩水号码......");
inline const QString kCopyBetsCaption = QStringLiteral("复制当前号码");
inline const QString kCopiedCaption = QStringLiteral("已复制");
inline constexpr int kCopiedMilliseconds = 200;
// Reductions of up to this many bets (12 kB of text at most) run at once on the window's thread.
inline constexpr std::uint64_t kInlineReductionBets = 2000;
inline const QString kTooManyBetsMessage =
    QStringLiteral("缩水后的单式号码超过%1注，无法列出，请减少保留的号码。").arg(kMaxReducedBets);

// What the reduction reads and writes outside the group, kept by the plan run and the 公式 page.
struct ReductionSource {
    std::function<QString()> planCodes;    // the plan digits
    std::function<QString()> workingCodes; // the working set the digit boxes edit
    std::function<void(const QString&)> setWorkingCodes;
    std::function<QString()> planType; // the plan type in force: gives the star count
};

class ReductionPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit ReductionPanel(QWidget* parent = nullptr);
    ~ReductionPanel() override; // stops the worker

    // Where the panel reads the plan and keeps the working set; from then on the digit boxes edit it.
    void bind(ReductionSource source);
    // The clipboard of the copy link and where the links' messages go; the links work from then on.
    void attach(Clipboard& clipboard, MessageSink& messages);

    // `reinitialiseReduction`: every filter ticked, 组三 and 组六 enabled only at three positions,
    // the plan digits reduced into the box and the digit boxes set from them. Its message (too
    // many bets) goes to `messages`, the caller's.
    void reinitialise(MessageSink& messages);
    // "开始缩水号码": the working set reduced with the filters as they are.
    void reduceWorkingSet();
    // "复制当前号码": the box's bets on the clipboard, the caption "已复制" for a moment.
    void copyBets();
    // Empties the box and drops a reduction still running (a new plan run starts).
    void clearOutput();

    // A reduction runs on the worker and its bets are not shown yet.
    bool reducing() const { return m_reducing; }
    // No reduction runs any more, not even one superseded a moment ago.
    bool idle() const { return m_worker.idle(); }
    // Cancels a running reduction and waits for its worker to end (the window is going away).
    void stop() {
        m_worker.stop();
        m_reducing = false;
    }

    // The filter boxes as they are and the star count of the plan type in force.
    ReductionFilters filters() const;
    int starCount() const;

    BetListBox* bets;                    // `缩水号码编辑框`
    std::array<QCheckBox*, 10> digits{}; // `选0` .. `选9` in `分组框6`
    QCheckBox* odd;                      // `单选择框`
    QCheckBox* even;                     // `双选择框`
    QCheckBox* leopard;                  // `豹子选择框`
    QCheckBox* group3;                   // `组三选择框`
    QCheckBox* group6;                   // `组六选择框`
    LinkLabel* resetLink;                // `重新初始号码超级链接框3`
    LinkLabel* copyLink;                 // `超级链接框3`
    LinkLabel* reduceLink;               // `开始缩水号码超级链接框2`
    QLabel* betCount;                    // `缩水后数标签`

  private:
    void reduce(const std::string& digits, MessageSink* messages);
    void editWorkingSet(int digit, bool kept);
    void reportFailure(const std::string& error);

    ReductionSource m_source;
    Clipboard* m_clipboard = nullptr;
    MessageSink* m_messages = nullptr;
    QTimer m_copied;
    bool m_reducing = false;
    // A failure of the worker (it can only run out of memory) is told through the links' messages.
    ui::WorkerSlot m_worker{this, [this](const std::string& error) { reportFailure(error); }};
};

} // namespace ql::app
