#include "app/pages/analysis_page.h"

#include "app/widgets/form_builder.h"

namespace ql::app {

AnalysisPage::AnalysisPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("分析页"));
    const FormBuilder form(this);
    form.label("标签5", QStringLiteral("下面的表格中，推荐值高的号码，下期出号的机率相对会更大。"),
               {4, 4, 396, 18});
    const char* names[] = {"单选框1", "单选框2", "单选框3", "单选框4", "单选框5",
                           "单选框6", "单选框7", "单选框8", "单选框9", "单选框10"};
    const char* captions[] = {"万位",     "千位",     "百位",     "十位",     "个位",
                              "五星分析", "后四分析", "后三分析", "后二分析", "后一分析"};
    for (int i = 0; i < 10; ++i)
        selections[static_cast<std::size_t>(i)] = form.radio(names[i], QString::fromUtf8(captions[i]),
                                                             {4 + (i % 5) * 78, 24 + (i / 5) * 22, 76, 20});
    form.label("标签6", QStringLiteral("分析期数："), {4, 70, 64, 20});
    drawCount = form.edit("遗漏分析期数编辑框", QStringLiteral("100"), {70, 68, 50, 22});

    analysisGrid =
        form.grid("分析表格",
                  {QStringLiteral("号码"), QStringLiteral("已出"), QStringLiteral("最大\n连出"),
                   QStringLiteral("最大遗漏"), QStringLiteral("现遗漏"), QStringLiteral("上次遗漏"),
                   QStringLiteral("平均遗漏"), QStringLiteral("推荐值")},
                  {30, 30, 52, 52, 46, 52, 52, 40}, {4, 94, 396, 250});
    analysisGrid->setRowCount(14);
    const char* categories[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "大", "小", "单", "双"};
    for (int row = 0; row < 14; ++row) {
        auto* item = new QTableWidgetItem(QString::fromUtf8(categories[row]));
        item->setTextAlignment(Qt::AlignCenter);
        analysisGrid->setItem(row, 0, item);
    }

    QStringList trendHeaders{QStringLiteral("期号")};
    QList<int> trendWidths{40};
    for (int d = 0; d < 10; ++d) {
        trendHeaders << QString::number(d);
        trendWidths << 34;
    }
    trendGrid = form.grid("走势图表格", trendHeaders, trendWidths, {4, 348, 396, 126});
}

} // namespace ql::app
