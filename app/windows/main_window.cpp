/*
 * Builds the main window's fixed layout and wires it together. The constructor first creates the
 * draw history, its events and the plan result, since the pages and the result area take them by
 * reference. It then places the panels, fills the six tabs, binds the reduction panel to the plan
 * result, and subscribes the pages to the draw events. The two copy actions stay unwired until
 * `attach` is called with a clipboard and a message sink.
 */
#include "app/windows/main_window.h"

#include "app/models/draw_events.h"
#include "app/models/plan_result.h"
#include "app/models/record_grid_model.h"
#include "app/pages/about_page.h"
#include "app/pages/analysis_page.h"
#include "app/pages/draw_page.h"
#include "app/pages/formula_page.h"
#include "app/pages/settings_page.h"
#include "app/pages/trend_page.h"
#include "app/panels/draw_panel.h"
#include "app/panels/reduction_panel.h"
#include "app/panels/result_area.h"
#include "app/panels/strips.h"
#include "app/widgets/colour_picker.h"
#include "app/widgets/form_builder.h"

#include <QCheckBox>

namespace ql::app {

MainWindow::MainWindow(QWidget* parent) : Named<QWidget>(parent) {
    setObjectName(QStringLiteral("主窗口"));
    setFixedSize(kMainWindowWidth, kMainWindowHeight);
    history = new RecordGridModel(this);
    drawEvents = new DrawEvents(this);
    planResult = new PlanResult(this);
    drawTimers = DrawTimers::makeFor(this);

    drawPanel = new DrawPanel(this);
    drawPanel->setGeometry(8, 8, 454, 128);
    results = new ResultArea(*planResult, this);
    results->setGeometry(8, 140, 456, 396);
    functions = new FunctionStrip(this);
    functions->setGeometry(8, 518, 454, 40);
    adverts = new AdvertStrip(this);
    adverts->setGeometry(472, 518, 408, 40);

    pages = FormBuilder(this).tabs("高级选择夹1", {470, 6, 410, 506});
    drawPage = new DrawPage(*history);
    formulaPage = new FormulaPage;
    analysisPage = new AnalysisPage(*history);
    trendPage = new TrendPage(*history);
    settingsPage = new SettingsPage;
    aboutPage = new AboutPage;
    pages->addTab(drawPage, QStringLiteral("开奖"));
    pages->addTab(formulaPage, QStringLiteral("公式"));
    pages->addTab(analysisPage, QStringLiteral("分析"));
    pages->addTab(trendPage, QStringLiteral("走势"));
    pages->addTab(settingsPage, QStringLiteral("设置"));
    pages->addTab(aboutPage, QStringLiteral("关于"));

    // The reduction panel gets four callables rather than values. Each one reads the plan result
    // or the formula page's plan type at the moment it is called, so the panel always sees the
    // current codes and type.
    results->reduction->bind({[this] { return planResult->codes(); },
                              [this] { return planResult->workingCodes(); },
                              [this](const QString& codes) { planResult->setWorkingCodes(codes); },
                              [this] { return formulaPage->planType(); }});
    // The plan colours are wired here, before the draw events are followed.
    followPlanColours();
    connect(functions->showBets, &QCheckBox::toggled, results, &ResultArea::showReduction);
    followDrawEvents();
}

// Qt calls the slots of one signal in the order they were connected, so on `drawAdded` the formula
// page adds its start item before the draw page shows the draw.
void MainWindow::followDrawEvents() {
    const DrawEvents* events = drawEvents;
    connect(events, &DrawEvents::fetchStarted, drawPage, &DrawPage::showFetchStarted);
    connect(events, &DrawEvents::loadFailed, drawPage, &DrawPage::showLoadFailed);
    connect(events, &DrawEvents::historyCleared, formulaPage, &FormulaPage::resetStartList);
    connect(events, &DrawEvents::drawAdded, formulaPage, &FormulaPage::addStartItem);
    connect(events, &DrawEvents::drawAdded, drawPage, &DrawPage::showDrawAdded);
    connect(events, &DrawEvents::latestDrawRead, drawPanel, &DrawPanel::showLatestDraw);
    connect(events, &DrawEvents::latestDrawRead, results, &ResultArea::showLatestDrawTime);
    // The lambda uses `this` as its context object, so the connection ends when the window is
    // destroyed.
    connect(events, &DrawEvents::historyLoaded, this, [this](const DrawState& state, int count) {
        drawPage->showHistoryLoaded(count);
        // The start list is trimmed to one more than the history's row count: with 30 draws loaded
        // it is trimmed to 31.
        formulaPage->trimStartList(history->rowCount() + 1);
        drawPanel->showLottery(state);
        trendPage->showLatestChart();
    });
    connect(events, &DrawEvents::newDrawArrived, analysisPage, &AnalysisPage::refreshWhenShown);
}

void MainWindow::followPlanColours() {
    const auto show = [this] {
        results->showPlanColours(settingsPage->textColour->colour(),
                                 settingsPage->backgroundColour->colour());
    };
    // `show` runs once at once, so the result area starts in the pickers' current colours and not
    // only after a change.
    show();
    connect(settingsPage->textColour, &ColourPicker::colourChanged, results, show);
    connect(settingsPage->backgroundColour, &ColourPicker::colourChanged, results, show);
}

void MainWindow::attach(Clipboard& clipboard, MessageSink& messages) {
    results->reduction->attach(clipboard, messages);
    // The lambda holds `clipboard` and `messages` by reference, so both must outlive every click
    // on the copy button.
    connect(functions->copyPlan, &QPushButton::clicked, results,
            [this, &clipboard, &messages] { results->copyPlanText(clipboard, messages); });
}

} // namespace ql::app
