// The reduction panel, `显示单式号码` and the two copy actions in the main window.

#include "app/controllers/plan_run_controller.h"
#include "app/models/plan_result.h"
#include "app/pages/formula_page.h"
#include "app/panels/reduction_panel.h"
#include "app/panels/result_area.h"
#include "app/widgets/bet_list_box.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "chat/clipboard.h"
#include "fixture_history.h"
#include "reduction/bet_reduction.h"
#include "support/pump_events.h"
#include "support/recording_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ql::app {
namespace {

using test::pumpUntil;

// Equal bet lists; a difference is told by its place, not by printing 600 kB.
::testing::AssertionResult sameBets(const std::string& actual, const std::string& expected) {
    // Equal strings pass. Otherwise std::mismatch finds the first differing position, and up to 24
    // characters of each side from there are printed. When one string is a prefix of the other, at
    // is the shorter length and that side's substring is empty.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(differ.first - actual.begin());
    return ::testing::AssertionFailure()
           << "lengths " << actual.size() << " and " << expected.size() << ", first difference at " << at
           << ": \"" << actual.substr(at, 24) << "\" against \"" << expected.substr(at, 24) << "\"";
}

// Each test gets a fresh window attached to the fixture's own clipboard and a recording message
// sink, so copy actions and messages can be read back from them.
class ReductionPanelTest : public ::testing::Test {
  protected:
    void SetUp() override { m_window.attach(m_clipboard, m_messages); }

    ReductionPanel& panel() { return *m_window.results->reduction; }
    QLabel* label(const char* name) { return m_window.control<QLabel>(name); }
    QCheckBox* box(const char* name) { return m_window.control<QCheckBox>(name); }
    // Digit boxes are named 选 followed by the digit, 选0 to 选9.
    QCheckBox* digitBox(int digit) { return box(("选" + std::to_string(digit)).c_str()); }
    LinkLabel* link(const char* name) { return m_window.control<LinkLabel>(name); }
    static void click(LinkLabel* link) { QTest::mouseClick(link, Qt::LeftButton); }
    // The output box read as the reduction wrote it: its line breaks as blanks.
    std::string output() { return m_window.control<BetListBox>("缩水号码编辑框")->bets(); }
    QString count() { return label("缩水后数标签")->text(); }
    // Each of the five filter boxes whose name occurs in the string is unticked and every other
    // one is ticked, so an empty string ticks all five.
    void untick(const std::string& names) {
        for (const char* name : {"单选择框", "双选择框", "豹子选择框", "组三选择框", "组六选择框"})
            box(name)->setChecked(names.find(name) == std::string::npos);
    }
    // Sets the plan type on the formula page and the plan's codes on planResult. The working codes
    // are a separate value, set with setWorkingCodes.
    void setPlan(const char* planType, const char* digits) {
        m_window.formulaPage->setPlanType(QString::fromUtf8(planType));
        m_window.planResult->setCodes(QString::fromUtf8(digits));
    }

    MainWindow m_window;
    MemoryClipboard m_clipboard;
    RecordingMessages m_messages;
};

TEST_F(ReductionPanelTest, ControlsStartAsTheFormHasThem) {
    auto* showBets = m_window.control<QCheckBox>("显示单式号码");
    auto* planText = m_window.control<QPlainTextEdit>("编辑框");
    auto* group = m_window.control<QGroupBox>("分组框5");
    EXPECT_FALSE(showBets->isChecked());
    // Height 360 with the group hidden is the unticked layout; the next test leaves it and comes
    // back to it.
    EXPECT_EQ(planText->height(), 360);
    EXPECT_TRUE(group->isHidden());
    EXPECT_EQ(group->title(), "单式计划号码缩水");
    // 单 and 双 are boxes of their own, both ticked; the output box takes many lines.
    EXPECT_TRUE(box("单选择框")->isChecked());
    EXPECT_TRUE(box("双选择框")->isChecked());
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(m_window.control<QWidget>("缩水号码编辑框")), nullptr);
    EXPECT_EQ(link("超级链接框3")->text(), "复制当前号码");
    EXPECT_EQ(link("开始缩水号码超级链接框2")->text(), "开始缩水号码");
    EXPECT_EQ(link("重新初始号码超级链接框3")->text(), "重新初始号码");
}

TEST_F(ReductionPanelTest, ShowBetsSetsTheTextHeightAndTheGroup) {
    auto* showBets = m_window.control<QCheckBox>("显示单式号码");
    auto* planText = m_window.control<QPlainTextEdit>("编辑框");
    auto* group = m_window.control<QGroupBox>("分组框5");
    // Four clicks alternate the state and check each direction twice: ticked gives height 223 and
    // a shown group, unticked gives 360 and a hidden group.
    for (const bool ticked : {true, false, true, false}) {
        showBets->click();
        ASSERT_EQ(showBets->isChecked(), ticked);
        EXPECT_EQ(planText->height(), ticked ? 223 : 360);
        EXPECT_EQ(group->isHidden(), !ticked);
        // The group sits below the shorter text, inside the result page.
        if (ticked) {
            EXPECT_GE(group->y(), planText->geometry().bottom());
            EXPECT_LE(group->geometry().bottom(), group->parentWidget()->height());
        }
    }
}

TEST_F(ReductionPanelTest, DigitBoxesEditTheWorkingSetOnly) {
    setPlan("后三计划", "12358");
    click(link("重新初始号码超级链接框3"));
    const std::string before = output();
    // Each row is a digit to click and the 算出号标签1 text expected afterwards, starting from 12358.
    // Unticking drops the digit; ticking appends it at the end, so 3 moves from its place to the
    // end.
    const struct {
        int digit;
        const char* after;
    } clicks[] = {
        {3, "1258"},   // ticked: unticking removes it
        {3, "12583"},  // and ticking appends it again
        {0, "125830"}, // a digit the plan lacks
        {5, "12830"},  {0, "1283"},
    };
    for (const auto& click : clicks) {
        digitBox(click.digit)->click();
        EXPECT_EQ(label("算出号标签1")->text().toStdString(), click.after) << "选" << click.digit;
    }
    // Neither the output box nor the plan's own codes in 算出号标签 change with the digit boxes.
    EXPECT_EQ(output(), before) << "a digit box reduces nothing";
    EXPECT_EQ(label("算出号标签")->text(), "12358");

    // A working set with a repeated digit: unticking removes every copy.
    m_window.planResult->setWorkingCodes("11213");
    ASSERT_TRUE(digitBox(1)->isChecked());
    digitBox(1)->click();
    EXPECT_EQ(label("算出号标签1")->text(), "23");
}

TEST_F(ReductionPanelTest, ResetTicksTheFiltersReducesThePlanDigitsAndSetsTheDigitBoxes) {
    // Each case sets the working set to 9 and unticks all filters first, so the reset has to tick
    // them again and leave the working set at 9. Stars is the number of places for the plan type,
    // and 组三 and 组六 are enabled only in the cases with 3 stars.
    const struct {
        const char* planType;
        const char* digits;
        int stars;
        bool groupBoxes; // 组三 and 组六 enabled
    } cases[] = {
        {"后三计划", "135", 3, true}, {"中三计划", "0479", 3, true}, {"后二计划", "135", 2, false},
        {"前四计划", "12", 4, false}, {"五星计划", "5", 5, false},   {"个位计划", "01258", 1, false},
        {"龙虎计划", "龙", 1, false}, {"后三计划", "", 3, true},
    };
    for (const auto& c : cases) {
        setPlan(c.planType, c.digits);
        m_window.planResult->setWorkingCodes("9");
        untick("单选择框 双选择框 豹子选择框 组三选择框 组六选择框");
        click(link("重新初始号码超级链接框3"));
        for (const char* name : {"单选择框", "双选择框", "豹子选择框", "组三选择框", "组六选择框"})
            EXPECT_TRUE(box(name)->isChecked()) << name << " " << c.planType;
        EXPECT_EQ(box("组三选择框")->isEnabled(), c.groupBoxes) << c.planType;
        EXPECT_EQ(box("组六选择框")->isEnabled(), c.groupBoxes) << c.planType;
        // reduceBets with {} gives the same list as the reset does with all five boxes ticked,
        // which the test requires in every case.
        const ReducedBets expected = reduceBets(c.digits, c.stars, {});
        EXPECT_EQ(output(), expected.text) << c.planType << " " << c.digits;
        EXPECT_EQ(count().toStdString(), std::to_string(expected.count)) << c.planType << " " << c.digits;
        // Digit box d is ticked exactly when the plan digits contain d. For 龙 and the empty plan,
        // none is ticked.
        for (int d = 0; d < 10; ++d)
            EXPECT_EQ(digitBox(d)->isChecked(),
                      std::string(c.digits).find(char('0' + d)) != std::string::npos)
                << c.planType << " " << c.digits << " 选" << d;
        EXPECT_EQ(label("算出号标签1")->text(), "9") << "the working set stays";
    }
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

TEST_F(ReductionPanelTest, ReduceLinkReducesTheWorkingSetWithTheFiltersAsTheyAre) {
    // Each case gives the plan type, working digits, boxes to untick and the expected blank-joined
    // list. Without 豹子, 后二 135 loses 11 33 55, and 531 gives the same list, so the order of the
    // working digits does not matter. 五星 5 yields nothing once either 单 or 豹子 is unticked.
    const struct {
        const char* planType;
        const char* working;
        const char* unticked;
        const char* bets;
    } cases[] = {
        {"后二计划", "135", "", "11 13 15 31 33 35 51 53 55"},
        {"后二计划", "135", "双选择框", "11 13 15 31 33 35 51 53 55"},
        {"后二计划", "135", "豹子选择框", "13 15 31 35 51 53"},
        {"后二计划", "531", "豹子选择框", "13 15 31 35 51 53"},
        {"后三计划", "12", "组三选择框", ""},
        {"后三计划", "123", "组三选择框", "123 132 213 231 312 321"},
        {"五星计划", "5", "", "55555"},
        {"五星计划", "5", "单选择框", ""},
        {"五星计划", "5", "豹子选择框", ""},
        {"个位计划", "0123456789", "单选择框", "0 2 4 6 8"},
        {"个位计划", "0123456789", "双选择框", "1 3 5 7 9"},
        {"千百位计划", "", "", ""},
    };
    for (const auto& c : cases) {
        setPlan(c.planType, "");
        m_window.planResult->setWorkingCodes(QString::fromUtf8(c.working));
        untick(c.unticked);
        click(link("开始缩水号码超级链接框2"));
        // These lists are small, so the reduction has finished by the time the click returns.
        EXPECT_FALSE(panel().reducing());
        EXPECT_EQ(output(), c.bets) << c.planType << " " << c.working << " without " << c.unticked;
        // The expected count is the number of blanks plus one for a non-empty list and zero for an
        // empty one, which relies on single blanks between bets.
        const auto bets = std::count(c.bets, c.bets + std::strlen(c.bets), ' ') + (*c.bets ? 1 : 0);
        EXPECT_EQ(count(), QString::number(bets)) << c.planType << " " << c.working;
    }
}

// Ten digits at five places is 10^5 = 100000 bets, a reduction large enough that the panel runs it
// on the worker, as reducing() right after the click shows.
TEST_F(ReductionPanelTest, ALargeReductionRunsOnTheWorkerWhileTheBoxSaysSo) {
    setPlan("五星计划", "0123456789");
    untick("");
    click(link("开始缩水号码超级链接框2"));
    // The click returns at once with the waiting text in the box; the bets follow.
    EXPECT_TRUE(panel().reducing());
    EXPECT_EQ(output(), "正在缩水号码......");
    ASSERT_TRUE(pumpUntil([&] { return !panel().reducing(); }));
    const ReducedBets expected = reduceBets("0123456789", 5, {});
    EXPECT_EQ(count(), "100000");
    EXPECT_TRUE(sameBets(output(), expected.text));
    // Shown in paragraphs of whole lines, so the window lays out only what it shows.
    const QTextDocument* document = m_window.control<QPlainTextEdit>("缩水号码编辑框")->document();
    // More than 100 blocks shows the bets were not put in as one paragraph.
    EXPECT_GT(document->blockCount(), 100);

    // A reduction started after a large one wins, even though the large one ends later.
    click(link("开始缩水号码超级链接框2"));
    ASSERT_TRUE(panel().reducing());
    // The reset after 后二 12 reduces at once, so reducing() is false although the large reduction
    // may still run. idle() is then awaited and events are processed, so any late result from the
    // large run would have arrived and must not replace 11 12 21 22.
    setPlan("后二计划", "12");
    click(link("重新初始号码超级链接框3"));
    EXPECT_FALSE(panel().reducing());
    // Once the large one has ended, whatever it sent has come and gone.
    ASSERT_TRUE(pumpUntil([&] { return panel().idle(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(output(), "11 12 21 22");
    EXPECT_EQ(count(), "4");
}

TEST_F(ReductionPanelTest, TooManyBetsAreRefusedWithAMessage) {
    // Forty copies of a digit at five positions: 40^5 bets, far above what the window lists.
    setPlan("五星计划", std::string(40, '7').c_str());
    // The reset refuses the list with exactly one kTooManyBetsMessage, starts no worker, and
    // leaves the box empty with a count of 0.
    click(link("重新初始号码超级链接框3"));
    EXPECT_FALSE(panel().reducing());
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0], kTooManyBetsMessage);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(count(), "0");
    // Repeats below the limit are listed, each copy used again.
    setPlan("后二计划", "1123");
    click(link("开始缩水号码超级链接框2"));
    EXPECT_EQ(output(), reduceBets("1123", 2, {}).text);
    EXPECT_EQ(count(), "16");
}

// The caption switches to 已复制 at once and returns to 复制当前号码 no sooner than about 195 ms later; the
// 5000 ms bound only keeps the wait finite.
TEST_F(ReductionPanelTest, CopyLinkCopiesTheBetsAndSaysSoForAMoment) {
    setPlan("后二计划", "135");
    click(link("重新初始号码超级链接框3"));
    LinkLabel* copy = link("超级链接框3");
    QElapsedTimer clock;
    clock.start();
    click(copy);
    // The caption changed and the click returned without waiting the moment out.
    EXPECT_EQ(copy->text(), "已复制");
    EXPECT_EQ(m_clipboard.text(), "11 13 15 31 33 35 51 53 55");
    ASSERT_TRUE(pumpUntil([&] { return copy->text() == "复制当前号码"; }, 5000));
    EXPECT_GE(clock.elapsed(), 195);

    // A large list comes back blank-joined, as the reduction wrote it.
    setPlan("五星计划", "0123456789");
    // Without 豹子, the ten five-of-a-kind bets drop out: 100000 - 10 = 99990. The clipboard must
    // equal reduceBets with the panel's current filters, joined by blanks, although the box holds
    // the bets in many paragraphs.
    untick("豹子选择框");
    click(link("开始缩水号码超级链接框2"));
    ASSERT_TRUE(pumpUntil([&] { return !panel().reducing(); }));
    click(copy);
    EXPECT_TRUE(sameBets(m_clipboard.text(), reduceBets("0123456789", 5, panel().filters()).text));
    EXPECT_EQ(count(), "99990");
}

// The \n line break in the plan text reaches the clipboard as \r\n, and exactly one message
// confirms the copy.
TEST_F(ReductionPanelTest, CopyPlanButtonCopiesThePublicationTextAndSaysSo) {
    m_window.control<QPlainTextEdit>("编辑框")->setPlainText("青鸾重庆时时彩\n039-040|个位【01348】");
    m_window.control<QPushButton>("按钮4")->click();
    EXPECT_EQ(m_clipboard.text(), "青鸾重庆时时彩\r\n039-040|个位【01348】");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0], "当前计划已复制到剪辑板！");
}

// Same fixture, with the fixture history loaded, plan type 后三计划 and start item 43, so
// runPlanInWindow has a plan to compute.
class PlanRunReductionTest : public ReductionPanelTest {
  protected:
    void SetUp() override {
        ReductionPanelTest::SetUp();
        ASSERT_FALSE(test::showFixtureHistory(m_window).rows.empty());
        m_window.formulaPage->setPlanType("后三计划");
        m_window.control<QComboBox>("找验证开始组合框")->setCurrentIndex(43);
    }
};

// While 显示单式号码 is unticked, a run empties the output and leaves the unticked filters as they are.
// Once it is ticked, a run ticks all filters and replaces the working set 9 with the computed
// codes. It also sets the digit boxes from the codes and fills the output with reduceBets over the
// codes at 3 places.
TEST_F(PlanRunReductionTest, APlanRunReducesItsDigitsOnlyWithShowBetsTicked) {
    untick("豹子选择框 单选择框");
    ASSERT_TRUE(runPlanInWindow(m_window, DrawState{}, m_messages));
    EXPECT_EQ(output(), "") << "unticked: the run empties the box and leaves it so";
    EXPECT_FALSE(box("豹子选择框")->isChecked());

    m_window.control<QCheckBox>("显示单式号码")->click();
    m_window.planResult->setWorkingCodes("9");
    ASSERT_TRUE(runPlanInWindow(m_window, DrawState{}, m_messages));
    const std::string codes = label("算出号标签")->text().toStdString();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(label("算出号标签1")->text().toStdString(), codes);
    EXPECT_TRUE(box("豹子选择框")->isChecked());
    EXPECT_TRUE(box("单选择框")->isChecked());
    EXPECT_TRUE(box("组三选择框")->isEnabled());
    EXPECT_EQ(output(), reduceBets(codes, 3, {}).text);
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(digitBox(d)->isChecked(), codes.find(char('0' + d)) != std::string::npos) << d;
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

} // namespace
} // namespace ql::app
