/*
 * Turns accuracies and what they are measured against into the texts and tips of the formula
 * views. Small helpers format percentages; chanceLabelText and chanceLabelTip describe the chance
 * rate, while foundRowTip and favouriteTip describe one row each. ListSummary collects the rows a
 * search listed through add(), and searchSummaryText turns its totals into one line, so every
 * listed row must pass through add() before the text is written, since averages divide the sums by
 * the counts kept there.
 */
#include "app/models/accuracy_context.h"

#include "base/number_text.h"
#include "plans/chance_rate.h"
#include "plans/holdout.h"
#include "plans/plan_accuracy.h"
#include "ui/qt_text.h"

#include <QStringList>

#include <algorithm>

namespace ql::app {

namespace {

QString chanceText(double percent) {
    // A chance rate is written with chanceRateText and followed by a percent sign.
    return ui::qt(chanceRateText(percent)) + QLatin1Char('%');
}

QString accuracyPercentText(float accuracy) {
    return ui::qt(accuracyText(accuracy)) + QLatin1Char('%');
}

// "前 20 期" or, when the rows' replays differ, "前 12–20 期".
QString earlierDraws(int least, int most) {
    if (least == most)
        return QStringLiteral("前 %1 期").arg(least);
    return QStringLiteral("前 %1–%2 期").arg(least).arg(most);
}

QString tooFewText(int earlier) {
    return QStringLiteral("窗口前只有 %1 期开奖，不足 %2 期，未做前段验证")
        .arg(earlier)
        .arg(kMinHoldoutDraws);
}

} // namespace

std::optional<Chance> chanceOf(std::string_view planType, double periods, int codeCount) {
    // Both the one-draw chance and the period's chance rate are needed; if either is unknown for
    // the plan type or code count, no Chance is returned.
    const std::optional<double> draw = drawChance(planType, codeCount);
    const std::optional<double> period = chanceRate(planType, periods, codeCount);
    if (!draw || !period)
        return std::nullopt;
    return Chance{*draw, *period};
}

QString percentText(double percent) {
    // The percentage is rounded to two decimals with roundHalfAway before it is written.
    return ui::qt(writeNumber(roundHalfAway(percent, 2))) + QLatin1Char('%');
}

QString chanceLabelText(const std::optional<Chance>& chance, bool nearlyAll) {
    if (!chance)
        return {};
    // The label shows only the period's chance rate; the one-draw chance appears in the tip.
    QString text = QStringLiteral("随机基准 ") + chanceText(chance->period);
    if (nearlyAll)
        text += QStringLiteral("，几乎都会列出");
    return text;
}

QString chanceLabelTip(const std::optional<Chance>& chance, double periods, double threshold,
                       bool nearlyAll) {
    if (!chance)
        return {};
    const QString period = chanceText(chance->period);
    QString tip = QStringLiteral("随机基准：不看开奖、随便选码时这种计划的准确率。\n"
                                 "一期开奖命中的概率是 %1，一期计划最多 %2 期，至少中一次的概率是\n"
                                 "1 − (1 − %1)^%2 = %3。")
                      .arg(chanceText(chance->draw * 100), ui::qt(writeNumber(periods)), period);
    if (nearlyAll)
        tip += QStringLiteral("\n\n准确率 %1% 不高于随机基准 %2：随便一个公式平均也有 %2，\n"
                              "所以几乎每个公式都会列出，列出并不说明它比随便选好。\n"
                              "提高准确率，或减少期数、码数，才能筛掉靠运气的公式。")
                   .arg(ui::qt(writeNumber(threshold)), period);
    else
        tip += QStringLiteral("\n\n准确率明显高于它，才说明公式在这段开奖里比随便选好；\n"
                              "列出的公式在以后的开奖里通常也只回到这个水平。");
    return tip;
}

QString foundRowTip(const FoundRow& row, const AccuracyContext& context) {
    // The window's draw count is left out when it is 0, that is, not known.
    QString tip = context.windowDraws > 0
                      ? QStringLiteral("窗口内准确率（最近 %1 期）：").arg(context.windowDraws)
                      : QStringLiteral("窗口内准确率：");
    tip += accuracyPercentText(row.accuracy);
    // Four hold-out cases, checked in order: no figure (a saved list), too few earlier draws, a
    // completed replay, and a replay with no full period.
    if (!context.holdoutDraws)
        tip += QStringLiteral("\n前段验证：保存的列表不带");
    else if (*context.holdoutDraws < kMinHoldoutDraws)
        tip += QStringLiteral("\n") + tooFewText(*context.holdoutDraws);
    else if (row.holdout)
        tip +=
            QStringLiteral("\n前 %1 期验证：").arg(*context.holdoutDraws) + accuracyPercentText(*row.holdout);
    else
        tip += QStringLiteral("\n前 %1 期验证：没有完整的一期").arg(*context.holdoutDraws);
    if (context.chance)
        tip += QStringLiteral("\n随机基准：") + chanceText(*context.chance);
    return tip;
}

void ListSummary::add(const FoundRow& row, const AccuracyContext& context) {
    ++rows;
    accuracySum += row.accuracy;
    // Only rows with a chance rate enter its sum and count, so the summary averages over those
    // rows alone.
    if (context.chance) {
        ++chanceRows;
        chanceSum += *context.chance;
    }
    // Rows without a hold-out figure leave all hold-out totals untouched.
    if (!context.holdoutDraws)
        return;
    const int draws = *context.holdoutDraws;
    if (draws < kMinHoldoutDraws) {
        mostShort = std::max(mostShort, draws);
        return;
    }
    // 0 means no row has been counted yet: the first row sets it and later rows keep the minimum,
    // so rows with 30 and then 20 earlier draws leave least 20 and most 30.
    holdoutDrawsLeast = holdoutDrawsLeast == 0 ? draws : std::min(holdoutDrawsLeast, draws);
    holdoutDrawsMost = std::max(holdoutDrawsMost, draws);
    if (row.holdout) {
        ++holdoutRows;
        holdoutSum += *row.holdout;
    }
}

QString searchSummaryText(const ListSummary& summary, const std::optional<QString>& betterStart) {
    const QString chance = summary.chanceRows > 0 ? QStringLiteral("随机基准 ") +
                                                        chanceText(summary.chanceSum / summary.chanceRows)
                                                  : QString();
    // With no rows listed the summary shows only the chance rate, if any; this return also keeps
    // the averages below from dividing by zero.
    if (summary.rows == 0)
        return chance.isEmpty() ? QStringLiteral("未列出公式") : QStringLiteral("未列出公式，") + chance;
    QStringList parts;
    parts << QStringLiteral("列出 %1 条：窗口内平均 ").arg(summary.rows) +
                 percentText(summary.accuracySum / summary.rows);
    // A most greater than 0 means at least one row had enough earlier draws for a hold-out replay.
    if (summary.holdoutDrawsMost > 0) {
        const QString earlier = earlierDraws(summary.holdoutDrawsLeast, summary.holdoutDrawsMost);
        parts << (summary.holdoutRows > 0 ? earlier + QStringLiteral("验证平均 ") +
                                                percentText(summary.holdoutSum / summary.holdoutRows)
                                          : earlier + QStringLiteral("验证没有完整的一期"));
    }
    if (!chance.isEmpty())
        parts << chance;
    QString text = parts.join(QStringLiteral("，"));
    // The too-few note is added only when no row had enough earlier draws and at least one had too
    // few (mostShort at or above 0); it then suggests betterStart when one is given.
    if (summary.holdoutDrawsMost == 0 && summary.mostShort >= 0) {
        text += QStringLiteral("；") + tooFewText(summary.mostShort);
        text += betterStart ? QStringLiteral("（开始期号选 %1 可留出足够的期数）").arg(*betterStart)
                            : QStringLiteral("（开奖记录太少，换开始期号也不够）");
    }
    return text;
}

QString favouriteTip(std::optional<float> accuracy, int windowDraws, const std::optional<Chance>& chance) {
    QString tip;
    // A window of 0 or fewer draws means no grid is loaded, which takes precedence over a missing
    // accuracy.
    if (windowDraws <= 0)
        tip = QStringLiteral("准确率：开奖记录不够，无法验证");
    else if (!accuracy)
        tip = QStringLiteral("最近 %1 期准确率：没有完整的一期").arg(windowDraws);
    else
        tip = QStringLiteral("最近 %1 期准确率：").arg(windowDraws) + accuracyPercentText(*accuracy);
    tip += chance ? QStringLiteral("\n随机基准：") + chanceText(chance->period)
                  : QStringLiteral("\n随机基准：这种计划没有");
    return tip;
}

} // namespace ql::app
