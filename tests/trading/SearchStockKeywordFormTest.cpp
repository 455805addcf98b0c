// The keyword search window: what it sends for a keyword, which answers it takes, how many windows may
// be open, the keyword list of its box, the status line, and the chart stepping over its rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "datastore/StockItems.h"
#include "foundation/Events.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VirtualStringTree.h"
#include "itemlists/MarketFactLists.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "sessions/ConnectionStatus.h"
#include "sessions/JOProtocols.h"
#include "trading/SearchKeywordHistoryVST.h"
#include "trading/SearchStockKeywordForm.h"
#include "trading/SearchStockVST.h"

namespace varnok {
namespace {

// Drives the keyword search window with fake services: lambdas report the links' state and record
// requests in FSent and charts in FCharts. Answers come back as posts on EventBusEx carrying a
// FormId, and link changes come as messages of TMessageManager. The fixture first fills the stock
// store and sets the services, then Open creates windows and keeps them in FForms until TearDown
// deletes them. Tests call the window's methods or send it events, then read its widgets, the
// recorded calls and the dialog boxes. MySettings carries bounds and widths from a closed window
// to the next one of the same name.
struct TSent {
    std::string UserId, FormId, Text;
};

// Codes(10) gives 200000 to 200009, exactly the stocks SetUp registers. A code such as 999999
// therefore stands for a stock the store doesn't know.
std::vector<std::string> Codes(int ACount) {
    std::vector<std::string> codes;
    for (int i = 0; i < ACount; ++i) codes.push_back(std::to_string(200000 + i));
    return codes;
}

class SearchStockKeywordForm : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& code : Codes(10)) {
            auto item = StockItems().StockItem(code, true);
            TStockData data;
            data.S = code;
            data.N = "종목" + code;
            data.MT = TMarketType::mtKOSDAQ;
            data.SP = 1000;
            TCandle candle;
            candle.O = candle.L = 1000;
            // The last two digits go on top of 1000, so 200007 closes at 1007. No two stocks share
            // a change rate, which keeps the order of the rows fixed.
            candle.C = candle.H = 1000 + std::stoi(code) % 100;
            data.SetCandle(candle);
            item->SetStockData(data);
        }
        TSearchStockKeywordForm::TServices services;
        services.UserId = [] { return std::string("tester"); };
        // The lambdas read the flags when called, so a test can cut or restore a link while a
        // window is open.
        services.IsAccountServerConnected = [this] { return FConnected; };
        services.IsMarketLinkConnected = [this] { return FMarketLive; };
        // As the session: nothing goes out while the account server's link is down.
        services.SendSearchStock = [this](const std::string& AUserId, const std::string& AFormId,
                                          const std::string& AText) {
            // A refused request isn't recorded, so FSent holds just what went out, and false tells
            // the window that its search failed.
            if (!FConnected) return false;
            FSent.push_back({AUserId, AFormId, AText});
            return true;
        };
        services.ShowChart = [this](const std::string& ACode) { FCharts.push_back(ACode); };
        TSearchStockKeywordForm::SetServices(services);
    }
    // The count of open windows is shared by all of them, so one left behind would use up a place
    // in the next test. A test that deletes a window itself must also take it out of FForms, or it
    // would be deleted twice here.
    void TearDown() override {
        for (auto* form : FForms) delete form;
        EXPECT_EQ(TSearchStockKeywordForm::FormCount(), 0);
    }

    // Past the limit NewForm gives null. That is handed on to the test but kept out of FForms.
    TSearchStockKeywordForm* Open() {
        auto* form = TSearchStockKeywordForm::NewForm();
        if (form) FForms.push_back(form);
        return form;
    }
    // Needs no search beforehand: the FormId in the answer is all that ties it to a window.
    // Callers read the rows right after this call, with no events processed.
    void Answer(const std::string& AFormId, const std::vector<std::string>& ACodes) {
        TSearchStockResp resp;
        resp.Req.FormId = AFormId;
        resp.StockCodes = ACodes;
        EventBusEx().Post(this, resp);
    }
    static std::vector<std::string> Combo(TSearchStockKeywordForm* AForm) {
        std::vector<std::string> items;
        for (int i = 0; i < AForm->SearchComboBox()->count(); ++i)
            items.push_back(AForm->SearchComboBox()->itemText(i).toStdString());
        return items;
    }

    testkit::TempBaseDir FBase;
    testkit::FakeDialogs FDialogs;
    bool FConnected = true;
    bool FMarketLive = true;
    std::vector<TSent> FSent;
    std::vector<std::string> FCharts;
    std::vector<TSearchStockKeywordForm*> FForms;
};

TEST_F(SearchStockKeywordForm, AKeywordShorterThanTwoSendsNothing) {
    auto* form = Open();
    struct TCase {
        const char* Text;
        bool Sent;
        bool Box;
    };
    // The length is taken after trimming and in characters: " 칩 " leaves one character and is
    // refused, though it takes three bytes in UTF-8. Blank text is no keyword at all and is passed
    // over without a box.
    for (const TCase c : {TCase{"   ", false, false}, TCase{" 칩 ", false, true}, TCase{"a", false, true},
                          TCase{" 반도체 ", true, false}}) {
        SCOPED_TRACE(c.Text);
        // Emptied for each case so the counts below belong to it alone. After the loop FSent still
        // holds the request of the last case, which the closing checks read.
        FSent.clear();
        FDialogs.Boxes.clear();
        form->SearchComboBox()->setEditText(QString::fromUtf8(c.Text));
        form->Search();
        EXPECT_EQ(FSent.size(), c.Sent ? 1u : 0u);
        ASSERT_EQ(FDialogs.Boxes.size(), c.Box ? 1u : 0u);
        if (c.Box) {
            EXPECT_EQ(FDialogs.Boxes[0].Msg, "검색어가 너무 짧습니다.");
            EXPECT_EQ(FDialogs.Boxes[0].Caption, "알림");
            EXPECT_EQ(FDialogs.Boxes[0].Milliseconds, 2000u);
        }
    }
    ASSERT_EQ(FSent.size(), 1u);
    EXPECT_EQ(FSent[0].UserId, "tester");
    EXPECT_EQ(FSent[0].FormId, form->FormId());
    EXPECT_EQ(FSent[0].Text, "반도체");
    EXPECT_EQ(form->LastSearchText(), "반도체");
}

TEST_F(SearchStockKeywordForm, EachWindowTakesOnlyItsOwnAnswers) {
    auto* first = Open();
    auto* second = Open();
    ASSERT_NE(first->FormId(), second->FormId());
    const auto codes = Codes(10);
    Answer(first->FormId(), {codes[0], codes[1]});
    Answer(second->FormId(), {codes[2]});
    Answer("SomeoneElse", {codes[3], codes[4], codes[5]});
    // The three answers reach both open windows, and each picks by FormId: two rows for the first,
    // one for the second, none from the stranger's.
    EXPECT_EQ(first->VST()->RowCount(), 2);
    EXPECT_EQ(second->VST()->RowCount(), 1);
    EXPECT_TRUE(first->VST()->Exists(codes[0]));
    EXPECT_TRUE(second->VST()->Exists(codes[2]));
    // A later answer replaces the rows of its window only.
    Answer(second->FormId(), {});
    EXPECT_EQ(first->VST()->RowCount(), 2);
    EXPECT_EQ(second->VST()->RowCount(), 0);
}

// Five windows may be open. The sixth gets null and a box, and the count stays usable: closing the
// third frees its name, and the next window takes that very name instead of a new one.
TEST_F(SearchStockKeywordForm, ASixthWindowIsRefused) {
    for (int i = 0; i < 5; ++i) ASSERT_NE(Open(), nullptr) << i;
    EXPECT_EQ(TSearchStockKeywordForm::FormCount(), 5);
    EXPECT_EQ(Open(), nullptr);
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Msg, "최대 생성 개수를 초과하였습니다.");
    EXPECT_EQ(FDialogs.Boxes[0].Caption, "알림");
    EXPECT_EQ(FDialogs.Boxes[0].Milliseconds, 2000u);
    // Closing one makes room again, under a name no open window has.
    const std::string freed = FForms[2]->FormId();
    delete FForms[2];
    FForms.erase(FForms.begin() + 2);
    auto* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->FormId(), freed);
}

TEST_F(SearchStockKeywordForm, TheKeywordListKeepsOneEntryPerKeywordAtTheTop) {
    auto* form = Open();
    for (const char* text : {"배터리", "반도체", "배터리", " 반도체"}) {
        form->SearchComboBox()->setEditText(QString::fromUtf8(text));
        form->Search();
    }
    // The list goes 배터리, then 반도체 above it, then 배터리 back on top, then 반도체 again. The leading
    // space of the last one is trimmed, or it would make a third entry.
    EXPECT_EQ(Combo(form), (std::vector<std::string>{"반도체", "배터리"}));
    EXPECT_EQ(form->SearchComboBox()->currentIndex(), 0);
    // Repeating a keyword moves its entry but still asks the server.
    EXPECT_EQ(FSent.size(), 4u);
    // Enter in the box searches as the button does.
    form->SearchComboBox()->setEditText("로봇");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form->SearchComboBox()->lineEdit(), &enter);
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return FSent.size() >= 5; }));
    // Runs on for a moment after the fifth request, so that a second search set off by the same
    // key press would show up in the count.
    testkit::RunEventsFor(50);
    ASSERT_EQ(FSent.size(), 5u);
    EXPECT_EQ(FSent.back().Text, "로봇");
}

TEST_F(SearchStockKeywordForm, AHistoryRowShowsItsStocksWithoutAskingTheServer) {
    TSearchKeywordHistoryData data;
    data.TimeStamp = 46000;
    data.Keyword = "로봇";
    data.ResultCount = 3;
    data.UserId = "other";
    data.ResultArrays = {Codes(10)[7], Codes(10)[8], "999999"};
    SearchKeywordHistoryItems().AddOrUpdate(data);
    auto* form = Open();
    ASSERT_EQ(form->HistoryVST()->Nodes().size(), 1u);
    form->HistoryVST()->VSTNodeClick(form->HistoryVST()->Nodes().front(), 0);
    EXPECT_EQ(form->SearchComboBox()->currentText().toStdString(), "로봇");
    // Two rows although the record names three stocks: 999999 isn't in the store and is left out.
    // The rows come from the record's own codes, so nothing is sent.
    EXPECT_EQ(form->VST()->RowCount(), 2);
    EXPECT_TRUE(FSent.empty());
}

// The searches go to the account server: the status line shows that server's link. The stocks found
// show live change rates, so the market link's loss is said beside it until the link is back.
TEST_F(SearchStockKeywordForm, TheStatusLineFollowsTheAccountServer) {
    // Set before the window opens, so the first status text must come from asking the service, as
    // no message has been sent yet.
    FConnected = false;
    auto* form = Open();
    EXPECT_EQ(form->StatusBar()->currentMessage().toStdString(), "서버 접속 끊김");
    FConnected = true;
    // The flag is changed first, so the service and the message agree whichever of them the window
    // goes by.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgAccountServerConnected(true));
    EXPECT_EQ(form->StatusBar()->currentMessage().toStdString(), "서버 접속 정상");
    FMarketLive = false;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgWebSocketConnected(false));
    EXPECT_EQ(form->StatusBar()->currentMessage().toStdString(), "서버 접속 정상 · 실시간 시세 끊김");
    FMarketLive = true;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgWebSocketConnected(true));
    EXPECT_EQ(form->StatusBar()->currentMessage().toStdString(), "서버 접속 정상");
}

// A search made while the account server's link is down is not lost without a word: a box says it was
// not made and the keyword stays in the box for the next try.
TEST_F(SearchStockKeywordForm, ASearchWhileTheServerIsDownSaysSoAndKeepsTheKeyword) {
    auto* form = Open();
    FConnected = false;
    form->SearchComboBox()->setEditText(QStringLiteral("반도체"));
    form->Search();
    EXPECT_TRUE(FSent.empty());
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Msg, "서버와 연결이 끊어져 검색하지 못했습니다.");
    EXPECT_EQ(FDialogs.Boxes[0].Caption, "알림");
    EXPECT_EQ(form->SearchComboBox()->currentText(), QStringLiteral("반도체"));
    // The last search text is set by a search that went out, not by a mere try.
    EXPECT_EQ(form->LastSearchText(), "");
    FConnected = true;
    // Nothing is typed again: the keyword kept in the box is enough for the second try.
    form->Search();
    ASSERT_EQ(FSent.size(), 1u);
    EXPECT_EQ(FSent[0].Text, "반도체");
}

TEST_F(SearchStockKeywordForm, SteppingAtThreeSecondsOverTenRowsShowsTenChartsAndStaysOnTheLast) {
    auto* form = Open();
    Answer(form->FormId(), Codes(10));
    ASSERT_EQ(form->VST()->RowCount(), 10);
    form->StartChartStepping();
    EXPECT_EQ(form->ChartTimer()->interval(), 3000);
    EXPECT_TRUE(form->IsChartStepping());
    // The timer's ticks, stepped by hand: 27 s after the start make nine ticks, then a few more.
    for (int tick = 0; tick < 9; ++tick) form->StepChart();
    // Starting shows the first chart at once, so nine ticks bring it to ten. No events are
    // processed in this test, so the real timer can't add a tick of its own.
    EXPECT_EQ(FCharts.size(), 10u);
    const std::string last = form->VST()->FocusedItem()->StockCode();
    for (int tick = 0; tick < 3; ++tick) form->StepChart();
    EXPECT_EQ(FCharts.size(), 10u);
    EXPECT_EQ(form->VST()->FocusedItem()->StockCode(), last);
    std::vector<std::string> unique(FCharts.begin(), FCharts.end());
    std::sort(unique.begin(), unique.end());
    // std::unique finds only neighbours that are equal, hence the sort. Getting the end back means
    // ten different charts.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
    form->StopChartStepping();
    EXPECT_FALSE(form->IsChartStepping());
    // The number box sets the pace.
    form->IntervalBox()->setValue(10);
    form->StartChartStepping();
    // The box counts in seconds and the timer in milliseconds: 10 becomes 10000.
    EXPECT_EQ(form->ChartTimer()->interval(), 10000);
}

TEST_F(SearchStockKeywordForm, BoundsAndTheHistoryWidthAreKeptPerWindowAndComeBack) {
    auto* first = Open();
    auto* second = Open();
    first->show();
    second->show();
    first->setGeometry(60, 120, 700, 500);
    // Both inside the test's 800 x 800 screen, frames included: a place partly beyond its edge would be
    // brought inside.
    second->setGeometry(30, 200, 760, 560);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return first->width() == 700 && second->width() == 760; }));
    first->MainSplitter()->setSizes({first->MainSplitter()->width() - 300, 300});
    // QSplitter sends splitterMoved when the handle is dragged, not on setSizes, so the signal is
    // sent by hand to set off the saving.
    emit first->MainSplitter()->splitterMoved(first->MainSplitter()->width() - 300, 1);
    // A move of the splitter writes the settings file (once the move has ended).
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return MySettings().ControlsJO().contains(first->HistoryWidthKey()); }));
    EXPECT_EQ(MySettings().ControlsJO()[first->HistoryWidthKey()].get<int>(), 300);
    EXPECT_TRUE(std::ifstream(MySettings().FileName()).good());

    // Copied now because the windows are deleted below, while their names are still needed to find
    // the stored settings.
    const std::string firstId = first->FormId(), secondId = second->FormId();
    EXPECT_NE(first->BoundsKey(), second->BoundsKey());
    EXPECT_EQ(first->BoundsKey(), "_" + firstId);
    // Each window leaves FForms before it is deleted, so TearDown won't touch it again. Its bounds
    // must be in the settings once it is gone.
    for (auto* form : {first, second}) {
        FForms.erase(std::find(FForms.begin(), FForms.end(), form));
        delete form;
    }
    const TJson forms = MySettings().FormsJO();
    ASSERT_TRUE(forms.contains("_" + firstId));
    ASSERT_TRUE(forms.contains("_" + secondId));

    // The next windows under those names open where and as wide as they were.
    auto* again = Open();
    // The order of opening matters: the first new window takes the first free name and with it the
    // first window's settings.
    auto* again2 = Open();
    ASSERT_EQ(again->FormId(), firstId);
    again->show();
    again2->show();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return again->isVisible() && again2->isVisible(); }));
    EXPECT_EQ(again->geometry(), QRect(60, 120, 700, 500));
    EXPECT_EQ(again2->geometry(), QRect(30, 200, 760, 560));
    EXPECT_EQ(again->HistoryPanel()->width(), 300);
    // The second window's splitter was never moved, so the 300 saved for the first must not appear
    // here.
    EXPECT_NE(again2->HistoryPanel()->width(), 300);
}

TEST_F(SearchStockKeywordForm, CtrlF2LiftsTheWidthLimitAndCtrlTShowsTheSearchersOnlyToAnAdministrator) {
    auto* form = Open();
    EXPECT_EQ(form->maximumWidth(), 840);
    EXPECT_EQ(form->ToggleVSTHeaderAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F2));
    // A shortcut works in Qt only once its action has been added to a widget, so the key alone
    // would prove nothing.
    EXPECT_TRUE(form->actions().contains(form->ToggleVSTHeaderAction()));
    form->ToggleVSTHeaderAction()->trigger();
    EXPECT_EQ(form->maximumWidth(), QWIDGETSIZE_MAX);

    EXPECT_EQ(form->ToggleUserIdColumnAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_TRUE(form->actions().contains(form->ToggleUserIdColumnAction()));
    auto* tree = form->HistoryVST()->VST();
    struct TCase {
        int UserLevel;
        std::vector<bool> Hidden;  // after each of two presses
    };
    // Levels 0 and 1 leave the column hidden at both presses; level 2 shows it and then hides it.
    // Each case thus ends hidden, as the next one expects. The level is set while the window is
    // open, so it must be read at the press.
    for (const TCase& c : {TCase{0, {true, true}}, TCase{1, {true, true}}, TCase{2, {false, true}}}) {
        SCOPED_TRACE(c.UserLevel);
        MySettings().SetUserLevel(c.UserLevel);
        EXPECT_TRUE(tree->isColumnHidden(histcol::UserId));
        for (bool hidden : c.Hidden) {
            form->ToggleUserIdColumnAction()->trigger();
            EXPECT_EQ(tree->isColumnHidden(histcol::UserId), hidden);
        }
    }
}

TEST_F(SearchStockKeywordForm, StockDetailsAreLoggedOnlyByTheWindowThatAsked) {
    auto* form = Open();
    testkit::LogCapture log;
    for (const std::string& formId : {form->FormId(), std::string("SomeoneElse")}) {
        TSelectStockDetailsResp resp;
        resp.Req.FormId = formId;
        resp.Req.StockCode = "200001";
        resp.Html = "<p>x</p>";
        resp.Text = "x";
        EventBusEx().Post(this, resp);
    }
    // Two answers differing only in FormId are posted, and a single line is logged: the window
    // drops the one that isn't its own.
    EXPECT_EQ(log.CountPrefix("종목상세조회>"), 1);
    EXPECT_TRUE(log.Has("종목상세조회>StockCode=200001|Html=<p>x</p>|Text=x"));
}

}  // namespace
}  // namespace varnok
