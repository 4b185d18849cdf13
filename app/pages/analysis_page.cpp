/*
 * Builds the page once. On each radio click it maps the radio's caption to an omission selection,
 * runs analyseOmission over the shared history with the typed draw count, and writes the result
 * into the two grids. The analysis grid's 14 × 8 items are made once in the constructor and
 * afterwards only get new text and colours, while the trend grid is rebuilt on every pass. The
 * index analysed last is remembered so that refreshWhenShown can repeat it.
 */
#include "app/pages/analysis_page.h"

#include "analysis/omission.h"
#include "app/models/record_grid_model.h"
#include "app/widgets/form_builder.h"
#include "ui/colour.h"
#include "ui/qt_text.h"

#include <QHeaderView>

#include <array>

namespace ql::app {

namespace {

constexpr int kAnalysisColumns = 8;

// The captions of `单选框1` .. `单选框10`; each names the selection its radio button analyses.
constexpr std::array<const char*, 10> kSelectionCaptions{"万位",     "千位",     "百位",     "十位",
                                                         "个位",     "五星分析", "后四分析", "后三分析",
                                                         "后二分析", "后一分析"};

QTableWidgetItem* centredItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

AnalysisPage::AnalysisPage(const RecordGridModel& history, QWidget* parent)
    : QWidget(parent), m_history(history) {
    setObjectName(QStringLiteral("分析页"));
    const FormBuilder form(this);
    form.label("标签5", QStringLiteral("下面的表格中，推荐值高的号码，下期出号的机率相对会更大。"),
               {4, 4, 396, 18});
    const char* names[] = {"单选框1", "单选框2", "单选框3", "单选框4", "单选框5",
                           "单选框6", "单选框7", "单选框8", "单选框9", "单选框10"};
    for (std::size_t i = 0; i < selections.size(); ++i) {
        const int column = static_cast<int>(i % 5);
        const int line = static_cast<int>(i / 5);
        selections[i] =
            form.radio(names[i], QString::fromUtf8(kSelectionCaptions[i]), {4 + column * 78, 24 + line * 22, 76, 20});
        // A click runs the analysis even on the radio already chosen, as a fresh pass.
        connect(selections[i], &QRadioButton::clicked, this, [this, i] { analyse(i); });
    }
    form.label("标签6", QStringLiteral("分析期数："), {4, 70, 64, 20});
    // The count is passed on as typed text; showResult writes back the count the analysis reports.
    drawCount = form.edit("遗漏分析期数编辑框", QStringLiteral("100"), {70, 68, 50, 22});

    analysisGrid =
        form.grid("分析表格",
                  {QStringLiteral("号码"), QStringLiteral("已出"), QStringLiteral("最大\n连出"),
                   QStringLiteral("最大遗漏"), QStringLiteral("现遗漏"), QStringLiteral("上次遗漏"),
                   QStringLiteral("平均遗漏"), QStringLiteral("推荐值")},
                  {30, 30, 52, 52, 46, 52, 52, 40}, {4, 94, 396, 278});
    // The header "最大连出" stands on two lines; the fourteen rows fit without scrolling.
    analysisGrid->horizontalHeader()->setFixedHeight(2 * analysisGrid->fontMetrics().height() + 6);
    analysisGrid->verticalHeader()->setDefaultSectionSize(17);
    analysisGrid->setRowCount(kOmissionCategories);
    const char* categories[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "大", "小", "单", "双"};
    // Every cell gets an item here, because showResult calls item() and writes to it without
    // creating any.
    for (int row = 0; row < kOmissionCategories; ++row)
        for (int column = 0; column < kAnalysisColumns; ++column)
            analysisGrid->setItem(row, column,
                                  centredItem(column == 0 ? QString::fromUtf8(categories[row]) : QString()));

    QStringList trendHeaders{QStringLiteral("期号")};
    QList<int> trendWidths{40};
    for (int d = 0; d < 10; ++d) {
        trendHeaders << QString::number(d);
        trendWidths << 34;
    }
    trendGrid = form.grid("走势图表格", trendHeaders, trendWidths, {4, 376, 396, 98});
    trendGrid->verticalHeader()->setDefaultSectionSize(17);
}

void AnalysisPage::analyse(std::size_t index) {
    // A caption with no matching selection leaves both the grids and the remembered index
    // unchanged.
    const std::optional<OmissionSelection> selection =
        omissionSelectionByCaption(kSelectionCaptions.at(index));
    if (!selection)
        return;
    m_analysed = index;
    showResult(analyseOmission(m_history.rows(), *selection, drawCount->text().toStdString()));
}

void AnalysisPage::refreshWhenShown() {
    // Nothing runs before the first click or while the page is hidden.
    if (m_analysed && isVisible())
        analyse(*m_analysed);
}

void AnalysisPage::showResult(const OmissionResult& result) {
    const QString countText = ui::qt(result.countText);
    // The text is set only when it differs, since QLineEdit::setText would otherwise reset the
    // cursor and signal a change.
    if (drawCount->text() != countText)
        drawCount->setText(countText);

    const QColor highlight = ui::qColour(kOmissionHighlight);
    const QColor plain = ui::qColour(kOmissionPlain);
    for (int row = 0; row < kOmissionCategories; ++row) {
        const auto& cells = result.rows[static_cast<std::size_t>(row)];
        // Column 0, the category name, keeps its own background; columns 1 to 7 take the row's
        // highlight or plain colour.
        const QColor& background = result.highlighted[static_cast<std::size_t>(row)] ? highlight : plain;
        for (int column = 0; column < kAnalysisColumns; ++column) {
            QTableWidgetItem* item = analysisGrid->item(row, column);
            item->setText(ui::qt(cells[static_cast<std::size_t>(column)]));
            if (column > 0)
                item->setBackground(background);
        }
    }

    // Each pass starts from the header row alone; the newest draw ends at the top.
    const QColor present = ui::qColour(kTrendCellColour);
    // Updates are off while the rows are rebuilt, so the grid paints once at the end.
    trendGrid->setUpdatesEnabled(false);
    // Setting 0 first drops every old item, so cells this pass leaves empty do not keep earlier
    // marks.
    trendGrid->setRowCount(0);
    trendGrid->setRowCount(static_cast<int>(result.trend.size()));
    for (int row = 0; row < trendGrid->rowCount(); ++row) {
        const OmissionTrendRow& trend = result.trend[static_cast<std::size_t>(row)];
        trendGrid->setItem(row, 0, centredItem(ui::qt(trend.heading)));
        for (int digit = 0; digit < 10; ++digit) {
            const std::string& cell = trend.cells[static_cast<std::size_t>(digit)];
            // An empty cell gets no item and so no colour; only non-empty cells are filled and
            // coloured.
            if (cell.empty())
                continue;
            QTableWidgetItem* item = centredItem(ui::qt(cell));
            item->setBackground(present);
            trendGrid->setItem(row, digit + 1, item);
        }
    }
    trendGrid->setUpdatesEnabled(true);
}

} // namespace ql::app
