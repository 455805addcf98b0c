// The chart windows' manager: which window shows a stock, the limit of four, the gathered requests, and
// the catalogue row every list window opens charts through.
#include <gtest/gtest.h>

#include <QEvent>
#include <functional>
#include <utility>

#include "charts/ChartCore.h"
#include "charts/ChartForm.h"
#include "charts/ChartHeader.h"
#include "gridkit/NotSentWords.h"
#include "kit/ChartTestKit.h"
#include "kit/ToastKit.h"
#include "uikit/ChartForms.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormRegistry.h"

namespace varnok {
namespace {

using namespace charttest;

// Runs AOnEvent whenever the object is sent an event of AType, before it handles it.
class EventSpy : public QObject {
  public:
    EventSpy(QObject* AObject, QEvent::Type AType, std::function<void()> AOnEvent)
        : FType(AType), FOnEvent(std::move(AOnEvent)) {
        AObject->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* AEvent) override {
        if (AEvent->type() == FType) FOnEvent();
        return false;
    }

  private:
    QEvent::Type FType;
    std::function<void()> FOnEvent;
};

class ChartCoreTest : public ChartFixture {};

TEST_F(ChartCoreTest, ShowFormTakesTheLastActivatedShowingWindowElseTheFirstHiddenOne) {
    TChartForm* a = MakeForm();
    TChartForm* b = MakeForm();
    TChartForm* c = MakeForm();
    EXPECT_EQ(Core.GetLastActivatedChartForm(), nullptr);

    // Nothing showing: the first hidden window takes the stock and stays hidden until its candles.
    Core.ShowForm("005930");
    EXPECT_EQ(a->StockCode(), "005930");
    EXPECT_FALSE(a->isVisible());
    SendCandles("005930");
    EXPECT_TRUE(a->isVisible());

    b->show();
    a->Activated();
    Clock.AdvanceMs(1000);
    b->Activated();
    // c was activated last of all, but it is hidden: never chosen.
    Clock.AdvanceMs(1000);
    c->Activated();
    EXPECT_EQ(Core.GetLastActivatedChartForm(), b);
    Core.ShowForm("000660");
    EXPECT_EQ(b->StockCode(), "000660");
    EXPECT_EQ(a->StockCode(), "005930");
    EXPECT_EQ(c->StockCode(), "");

    Clock.AdvanceMs(1000);
    a->Activated();
    Core.ShowForm("035420");
    EXPECT_EQ(a->StockCode(), "035420");
    EXPECT_EQ(b->StockCode(), "000660");
}

// A stock opened in a hidden window while its data cannot come now (the data server's link is down, or
// the request is refused) shows the window at once, under the stock's name and saying what it waits for:
// the window that shows only with its candles would leave the user's press without a word, for as long
// as the server is away. With the link up it still shows with its candles.
TEST_F(ChartCoreTest, AStockOpenedWhileItsDataCannotComeShowsItsWindowAtOnce) {
    struct TCase {
        const char* Name;
        bool Connected;
        bool Refused;
        bool ShownAtOnce;
        int Words;
    };
    const TCase cases[] = {
        {"link up", true, false, false, 0},
        {"link down: the request waits", false, false, true, 0},
        {"request refused", false, true, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Forms.clear();
        TChartForm* form = MakeForm();
        Session.DataServerConnected = c.Connected;
        Session.DataRequestsRefused = c.Refused;
        Core.ShowForm("000660");
        Flush();
        EXPECT_EQ(form->StockCode(), "000660");
        EXPECT_EQ(form->isVisible(), c.ShownAtOnce);
        EXPECT_EQ(testkit::ToastsSaying(kRequestNotSentMessage), c.Words);
        if (c.ShownAtOnce) {
            EXPECT_EQ(form->windowTitle(), "SK하이닉스(000660)");
            EXPECT_TRUE(form->ChartJsonText().empty()) << "no candles under its name yet";
        }
        SendCandles("000660", "SK하이닉스");
        EXPECT_TRUE(form->isVisible());
        testkit::CloseToasts();
        Session.DataServerConnected = true;
        Session.DataRequestsRefused = false;
    }
}

// A window of the pool closed and opened again for another stock starts from an empty page: its page
// is emptied as it closes, and the page it loads when it shows again gets the new stock's chart only.
// It shows again in the window it had, already under the new stock's caption (never an empty one, which
// the window system fills with the program's name).
TEST_F(ChartCoreTest, AReopenedWindowStartsFromAnEmptyPage) {
    TChartForm* a = MakeForm();
    test::TFakePageHost& host = HostOf(0);
    EXPECT_EQ(a->windowTitle(), "차트");
    Core.ShowForm("005930");
    Flush();
    SendCandles("005930");
    host.Load(true);
    ASSERT_EQ(LastPayload(host, 232)["#"], "005930");
    const WId window = a->winId();

    a->close();
    EXPECT_EQ(host.Url(), "about:blank") << "the drawing goes with the stock";
    EXPECT_EQ(a->windowTitle(), "차트");
    EXPECT_EQ(a->StockNameLabel()->text(), "") << "the header too";
    EXPECT_EQ(a->Header()->ValueLabel(1)->text(), "");
    host.Scripts.clear();
    host.Load(true);
    EXPECT_TRUE(host.Scripts.empty()) << "the empty page gets nothing";

    Core.ShowForm("000660");
    Flush();
    EXPECT_FALSE(a->isVisible());
    QString shownUnder;
    EventSpy spy(a, QEvent::Show, [&] { shownUnder = a->windowTitle(); });
    SendCandles("000660", "SK하이닉스");
    ASSERT_TRUE(a->isVisible());
    EXPECT_EQ(shownUnder, "SK하이닉스(000660)") << "the caption as the window shows";
    EXPECT_EQ(a->winId(), window) << "the window it had";
    EXPECT_EQ(host.Url(), a->WebChartURL());
    host.Load(true);
    EXPECT_EQ(Cmds(host), (std::vector<int>{232, 228, 260}));
    EXPECT_EQ(LastPayload(host, 232)["#"], "000660");
}

TEST_F(ChartCoreTest, WithFourShowingANewWindowIsRefusedAndNothingChanges) {
    for (int i = 0; i < 4; ++i) MakeForm();
    const std::vector<std::string> codes = {"005930", "000660", "035420"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Core.IsNewChartFormAvailable());
        Forms[i]->ShowForm(codes[i], true);
        SendCandles(codes[i]);
        Clock.AdvanceMs(1000);
        EXPECT_TRUE(Forms[i]->isVisible()) << i;
        EXPECT_EQ(Forms[i]->StockCode(), codes[i]);
    }
    Forms[3]->show();
    EXPECT_FALSE(Core.IsNewChartFormAvailable());
    Flush();
    // The button of a window asks the manager.
    Forms[0]->NewChartFormButton()->click();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Msg, "더 이상 차트를 열 수 없습니다.");
    EXPECT_EQ(Dialogs.Boxes[0].DlgType, TMsgDlgType::mtInformation);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Forms[i]->StockCode(), codes[i]);
    EXPECT_EQ(Forms[3]->StockCode(), "");
    EXPECT_TRUE(Flush().empty());

    // A closed window makes room again.
    Forms[1]->close();
    EXPECT_TRUE(Core.IsNewChartFormAvailable());
    Core.ShowNewForm("005930");
    EXPECT_EQ(Forms[1]->StockCode(), "005930");
    EXPECT_EQ(Dialogs.Boxes.size(), 1u);
}

TEST_F(ChartCoreTest, RequestsOfOneCodeWithinTheBatchTickGoOutOnce) {
    Core.CheckRequests("005930");
    Core.CheckRequests("005930");
    Core.CheckRequests("005930");
    Core.CheckRequests("");
    EXPECT_TRUE(Session.Requests.empty()) << "sent before the tick";
    EXPECT_EQ(Flush(), StockRequests("005930"));
    // An empty code alone sends nothing.
    Core.CheckRequests("");
    EXPECT_TRUE(Flush().empty());
    // Two codes: each its own set, in full.
    Core.CheckRequests("000660");
    Core.CheckRequests("005930");
    Core.CheckRequests("000660");
    auto sent = Flush();
    ASSERT_EQ(sent.size(), 16u);
    auto first = StockRequests("000660"), second = StockRequests("005930");
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 8), first);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 8, sent.end()), second);
}

TEST_F(ChartCoreTest, AWindowsSwitchesAreBatchedAndIterationVisitsHiddenWindows) {
    TChartForm* a = MakeForm();
    TChartForm* b = MakeForm();
    a->ShowForm("005930", false);
    a->ChangeStockCode("005930", true);
    a->ChangeStockCode("005930", true);
    EXPECT_EQ(Flush(), StockRequests("005930"));
    std::vector<int> ids;
    Core.Iterate([&](TChartForm* F) { ids.push_back(F->ChartId()); });
    EXPECT_EQ(ids, (std::vector<int>{0, 1}));
    Core.Iterate(nullptr);
    // A hidden window without a stock ignores other stocks' candles.
    SendCandles("005930");
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(b->ChartJsonText().empty());
    // A window going away leaves the manager.
    Forms.pop_back();
    EXPECT_EQ(Core.Count(), 1);
}

TEST_F(ChartCoreTest, TheCatalogueRowOpensTheStockInARealChartWindow) {
    AddChartRows(FormCatalogue());
    ASSERT_NE(FormCatalogue().Row(kShowChartFormAction), nullptr);
    EXPECT_FALSE(FormCatalogue().Row(kShowChartFormAction)->IsBarAction());
    // The first request, before the loop ran, is not lost: the four windows are made for it.
    ShowChartForm("005930");
    TChartCore& core = ChartCore();
    EXPECT_EQ(core.Count(), TChartCore::kMaxChartFormCount);
    TChartForm* shown = nullptr;
    core.Iterate([&](TChartForm* F) {
        if (F->StockCode() == "005930") shown = F;
    });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ChartId(), 0);
    EXPECT_EQ(CatalogueFormIfAny(kShowChartFormAction, "005930"), nullptr) << "hidden until its candles";
    SendCandles("005930");
    EXPECT_EQ(CatalogueFormIfAny(kShowChartFormAction, "005930"), shown);
    EXPECT_TRUE(FormCatalogue().Row(kShowChartFormAction)->Holds(shown));
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return !core.RequestsPending(); }));
    EXPECT_EQ(std::vector<std::string>(Session.Requests.begin(), Session.Requests.begin() + 8),
              StockRequests("005930"));

    // The main bar's end frees every registered window, the charts too; the manager outlives them.
    EXPECT_TRUE(FormRegistry().Contains(shown));
    CloseAllForms(nullptr);
    EXPECT_EQ(core.Count(), 0);
    ShowChartForm("000660");
    EXPECT_EQ(CatalogueFormIfAny(kShowChartFormAction, "000660"), nullptr);
}

}  // namespace
}  // namespace varnok
