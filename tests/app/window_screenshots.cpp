// Renders the main window offscreen into the pictures of docs/: the analysis page with the bet
// reduction open, a 99-draw chart, the reduction group close up and the formula page after a
// formula search (the chance rate beside the threshold, the search's summary under the list). It
// runs the whole program
// against a qingluan-server it starts on a free loopback port.
//
//   window_screenshots DIR

#include "app/application.h"
#include "app/controllers/formula_search_controller.h"
#include "app/models/found_list_model.h"
#include "app/pages/analysis_page.h"
#include "app/pages/formula_page.h"
#include "app/pages/trend_page.h"
#include "app/panels/reduction_panel.h"
#include "app/panels/result_area.h"
#include "app/widgets/link_label.h"
#include "app/widgets/message_sink.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "support/pump_events.h"
#include "support/server_addresses.h"
#include "support/server_process.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class PrintedMessages : public ql::app::MessageSink {
  public:
    void show(const QString& text, const QString&) override {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    }
};

bool save(QWidget* widget, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromUtf8(name));
    const bool saved = widget->grab().save(path, "PNG");
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "cannot write",
                 path.toUtf8().constData());
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshots DIR\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    using namespace ql::app;

    ql::test::ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--data",
                                    ql::test::temporaryFolder("screenshots"), "--publish-delay", "0"});
    if (!server.started()) {
        std::fprintf(stderr, "qingluan-server did not start\n");
        return 1;
    }
    QTemporaryDir runDirectory;
    PrintedMessages messages;
    Application program(runDirectory.path(), messages, ql::test::addressesOf(server.url()));
    if (!program.start())
        return 1;
    auto* enter = program.startWindow().control<QPushButton>("免费登陆开始使用");
    if (!ql::test::pumpUntil([&] { return enter->isEnabled(); }))
        return 1;
    enter->click();
    MainWindow& window = program.mainWindow();
    ql::test::pumpUntil([] { return false; }, 1200); // the clock shows the time

    // A 三星 plan of 后三 with its single bets shown.
    window.control<QRadioButton>("单选框三星计划")->click();
    window.control<QCheckBox>("显示单式号码")->click();
    window.control<QPushButton>("开始计划按钮")->click();
    ql::test::pumpUntil([&] { return !window.results->reduction->reducing(); });

    auto* pages = window.control<QTabWidget>("高级选择夹1");
    pages->setCurrentWidget(window.analysisPage);
    window.control<QRadioButton>("单选框8")->click(); // 后三分析
    ql::test::pumpUntil([] { return false; }, 300);
    bool saved = save(&window, folder, "analysis-page.png");
    saved = save(window.results, folder, "reduction-panel.png") && saved;

    pages->setCurrentWidget(window.trendPage);
    window.control<QPushButton>("五星99期走势图")->click();
    ql::test::pumpUntil([] { return false; }, 300);
    saved = save(window.control<QLabel>("画板1"), folder, "chart-wuxing99.png") && saved;
    saved = save(&window, folder, "trend-page.png") && saved;

    // A search on 后三 until twelve formulas of 80 % or more over the last 20 draws are listed; the top one
    // then runs.
    FormulaPage& formulas = *window.formulaPage;
    pages->setCurrentWidget(&formulas);
    formulas.startList->setCurrentIndex(23); // the issue 最近20期 stands for: grid row 20
    formulas.periods->setText(QStringLiteral("4"));
    formulas.accuracy->setText(QStringLiteral("80"));
    formulas.limitRows->setChecked(true);
    formulas.rowLimit->setText(QStringLiteral("12"));
    QElapsedTimer searching;
    searching.start();
    emit formulas.searchLink->clicked();
    ql::test::pumpUntil([&] { return !program.formulaSearch()->searching(); }, 120000);
    std::printf("search: %d rows after %llu formulas in %lld ms\n", formulas.foundRows->rowCount(),
                static_cast<unsigned long long>(program.formulaSearch()->lastFormulaCount()),
                static_cast<long long>(searching.elapsed()));
    ql::test::pumpUntil([] { return false; }, 300); // the last formula under test is shown
    formulas.foundList->selectRow(0);
    formulas.useFoundFormula();
    ql::test::pumpUntil([&] { return !window.results->reduction->reducing(); });
    saved = save(&window, folder, "formula-page.png") && saved;
    return saved ? 0 : 1;
}
