#pragma once
// The main window: the draw panel, the result area and the two strips on the left, the six pages
// on the right. It builds them, owns the draw history the pages show and subscribes each page to
// the history's events; behaviour lives in the controllers and in the pages themselves.

#include "app/models/draw_timers.h"
#include "app/widgets/named_control.h"

#include <QWidget>

class QTabWidget;

namespace ql {
class Clipboard;
}

namespace ql::app {

class AboutPage;
class AdvertStrip;
class AnalysisPage;
class DrawEvents;
class DrawPage;
class DrawPanel;
class FormulaPage;
class FunctionStrip;
class MessageSink;
class PlanResult;
class RecordGridModel;
class ResultArea;
class SettingsPage;
class TrendPage;

inline constexpr int kMainWindowWidth = 890;
inline constexpr int kMainWindowHeight = 594;

class MainWindow : public Named<QWidget> {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The clipboard of the two copy actions and where their messages go; they work from then on.
    void attach(Clipboard& clipboard, MessageSink& messages);

    RecordGridModel* history; // the draw history, newest first
    DrawEvents* drawEvents;   // its events, which the pages follow
    PlanResult* planResult;   // the last plan: its text, its codes and the working set
    DrawTimers drawTimers;    // the draw clock's

    DrawPanel* drawPanel;       // `开奖图片框`
    ResultArea* results;        // `选择夹3`
    FunctionStrip* functions;   // `功能外形框`
    AdvertStrip* adverts;       // `广告外形框`
    QTabWidget* pages;          // `高级选择夹1`
    DrawPage* drawPage;         // 开奖
    FormulaPage* formulaPage;   // 公式
    AnalysisPage* analysisPage; // 分析
    TrendPage* trendPage;       // 走势
    SettingsPage* settingsPage; // 设置
    AboutPage* aboutPage;       // 关于

  private:
    void followDrawEvents();
    // `编辑框` in the colours of the 设置 page's two pickers.
    void followPlanColours();
};

} // namespace ql::app
