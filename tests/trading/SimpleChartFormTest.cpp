// The order screen's small chart on a fake page host: what it asks the data server, what reaches the
// page and when, what it keeps of the page's settings.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <memory>

#include "datastore/StockItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/NotSentWords.h"
#include "kit/FakePageHost.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/ToastKit.h"
#include "trading/SimpleChartForm.h"
#include "webview/PageHosts.h"

namespace varnok {
namespace {

using test::TFakePageHost;
using testkit::J;

// Drives TSimpleChartForm with a fake page host, a session that records requests and a clock set
// to 5 March 2024, so what goes out can be compared as plain text. Messages sent through the
// default TMessageManager play the data server; the form turns them into processApp2Web scripts,
// which the fake host collects and Cmds and LastPayload read back. Host->Load stands for the end
// of the page's load, Host->Post for a message from the page. The page host factory is set through
// a global function, so a case must set it before it builds its form.
int64_t Day(int ADay) {
    return DateToUnix(EncodeDateTime(2024, 3, ADay));
}

// The command ids in the order sent. "processApp2Web(" is 15 characters long, so the id starts at
// index 15, and stoi stops at the comma after it: "processApp2Web(232, {...})" gives 232. A script
// of another shape would make stoi throw or read a wrong number.
std::vector<int> Cmds(const TFakePageHost& AHost) {
    std::vector<int> cmds;
    for (const auto& script : AHost.Scripts) cmds.push_back(std::stoi(script.substr(15)));
    return cmds;
}

// The payload of the last script of command ACmd.
TJson LastPayload(const TFakePageHost& AHost, int ACmd) {
    // The comma and blank belong to the prefix, so that command 23 would not match a script of
    // 232.
    const std::string head = "processApp2Web(" + std::to_string(ACmd) + ", ";
    // Searched from the back, since a command can be sent more than once in a case. The payload is
    // what remains after the prefix and without the closing bracket.
    for (auto it = AHost.Scripts.rbegin(); it != AHost.Scripts.rend(); ++it)
        if (it->rfind(head, 0) == 0) return J(it->substr(head.size(), it->size() - head.size() - 1));
    // Null when the command was never sent, so a comparison with the expected text fails instead
    // of reading an older payload.
    return TJson();
}

// Puts one known stock into the stock master and holds the fakes the cases share. The two high
// dates are in seconds; the page gets them as text in milliseconds, 1700000000 becoming
// "1700000000000", and the date left unset arrives as "0".
class SimpleChartForm : public ::testing::Test {
  protected:
    void SetUp() override {
        auto item = StockItems().StockItem("005930", true);
        TStockData data;
        data.S = "005930";
        data.N = "삼성전자";
        data.MT = TMarketType::mtKOSPI;
        data.SP = 70000;
        item->SetStockData(data);
        TNewHighPriceData high;
        high.W26DateU = 1700000000;
        high.W52DateU = 1690000000;
        item->SetNewHighPriceData(high);
        Item = item;
    }

    // The host belongs to the form, and Host is just a look at it: it dangles once the form is
    // gone, until the next MakeForm with a browser. The factory captures this fixture, so it must
    // not be called after the case ends. Without ABrowser it returns null and Host stays null.
    std::unique_ptr<TSimpleChartForm> MakeForm(bool ABrowser = true) {
        SetPageHostFactory([this, ABrowser](QWidget* AParent) -> std::unique_ptr<IPageHost> {
            if (!ABrowser) return nullptr;
            auto host = std::make_unique<TFakePageHost>(AParent);
            Host = host.get();
            return host;
        });
        auto form = std::make_unique<TSimpleChartForm>(nullptr, "http://127.0.0.1:8080/page.html");
        // In place of the random delay, so that a reload after a data clear comes within a few
        // turns of the event loop.
        form->ReloadDelayMs = [] { return 0; };
        return form;
    }

    // One candle from the day before the clock's and one from the day after. The later one must
    // not reach the page, which is why the expected chart holds a single candle.
    void SendCandles(const std::string& ACode) {
        const TJson candles = TJson::array(
            {TJson::array({Day(4), 100, 110, 90, 105, 1000, 5}), TJson::array({Day(6), 1, 1, 1, 1, 1, 1})});
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgDayCandles(ACode, "삼성전자", candles));
    }

    // The values 1, 2 and 3 differ so that their order in the payload shows: the page gets time,
    // FHoldings, SPK, SPKAcc, that is 3, 1, 2 after the time.
    void SendExtChart(const std::string& ACode) {
        TExtChartValues values;
        values.StockCode = ACode;
        TExtChartValue v;
        v.T = static_cast<uint32_t>(Day(5));
        v.SPK = 1;
        v.SPKAcc = 2;
        v.FHoldings = 3;
        values.Arrays = {v};
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgExtChartItemReceived(values));
    }

    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    // Refers into Session, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    std::vector<std::string>& Requests = Session.Requests;
    TFakePageHost* Host = nullptr;
    std::shared_ptr<TStockItem> Item;
};

TEST(SimpleChartFormUrl, PageAddress) {
    const TDateTime now = EncodeDateTime(2024, 3, 5, 9, 8, 7);
    const std::string base = "http://127.0.0.1:8080/Varnok/Chart/real_index_Chart_torv.html";
    // The version is the given time as year to second, 2024-03-05 09:08:07 giving 20240305090807.
    EXPECT_EQ(TSimpleChartForm::WebChartURL(base, now, {"varnok"}), base + "?ver=20240305090807");
    EXPECT_EQ(TSimpleChartForm::WebChartURL(base, now, {"varnok", "http://10.0.0.1/x.html"}),
              "http://10.0.0.1/x.html");
    EXPECT_EQ(TSimpleChartForm::WebChartURL(base, now, {"varnok", "https://h/y"}), "https://h/y");
    // An address behind another argument does not count; the built-in page is used with its
    // version.
    EXPECT_EQ(TSimpleChartForm::WebChartURL(base, now, {"varnok", "--simple-chart=005930", "http://h/"}),
              base + "?ver=20240305090807");
    EXPECT_EQ(TSimpleChartForm::WebChartURL(base, now, {}), base + "?ver=20240305090807");
}

// A statistical check: with an even spread over 0 to 4999, the chance that 4000 draws all miss the
// lowest or the highest tenth is about 0.9 to the power 4000, practically zero. The start values
// 5000 and -1 lie outside the range, so the first draw replaces both.
TEST(SimpleChartFormDelay, ReloadDelayIsSpreadOverFiveSeconds) {
    int low = 5000, high = -1;
    for (int i = 0; i < 4000; ++i) {
        const int ms = TSimpleChartForm::RandomReloadDelayMs();
        low = std::min(low, ms);
        high = std::max(high, ms);
    }
    EXPECT_GE(low, 0);
    EXPECT_LT(low, 500);
    EXPECT_LE(high, 4999);
    EXPECT_GT(high, 4500);
}

TEST_F(SimpleChartForm, AsksTheDataServerForAKnownStockOnly) {
    auto form = MakeForm();
    form->ChangeStockCode("999999", false);  // unknown to the stock master
    EXPECT_TRUE(Requests.empty());
    form->ChangeStockCode("005930", false);
    const std::vector<std::string> expected = {
        "DayCandles|005930",     "DataItem|16|005930|20", "DataItem|39|005930|4",  "DataItem|40|005930|5",
        "DataItem|100|005930|0", "DataItem|102|005930|0", "DataItem|142|005930|0", "DataItem|144|005930|0"};
    EXPECT_EQ(Requests, expected);
    form->ChangeStockCode("005930", false);  // the same stock: nothing again
    EXPECT_EQ(Requests.size(), 8u);
    // The second argument forces the requests for an unchanged stock: the recorded list grows from
    // 8 to 16.
    form->ChangeStockCode("005930", true);
    EXPECT_EQ(Requests.size(), 16u);
    form->ChangeStockCode("", false);
    EXPECT_EQ(form->StockCode(), "");
    EXPECT_EQ(Requests.size(), 16u);
}

TEST_F(SimpleChartForm, DataBeforeThePageLoadedReachesItInOrder) {
    auto form = MakeForm();
    form->ChangeStockCode("005930", false);
    SendCandles("000660");  // another stock: nothing changes
    EXPECT_TRUE(form->ChartJsonText().empty());
    EXPECT_FALSE(form->isVisible());

    SendCandles("005930");
    EXPECT_TRUE(form->isVisible());  // the chart shows itself with its first candles
    // Showing the form starts one navigation, although nothing has loaded yet.
    ASSERT_EQ(Host->Navigations.size(), 1u);
    EXPECT_EQ(Host->Navigations[0], form->WebChartURL());
    EXPECT_TRUE(form->IsChartDataLoaded());
    SendExtChart("005930");
    // Scripts are held back until the page has loaded; the active timer shows that data is still
    // waiting.
    EXPECT_TRUE(Host->Scripts.empty());
    EXPECT_TRUE(form->DeferLoadJATimerActive());

    Host->Load(true);
    // The full chart (232) goes first and the ext chart data (236) last, whatever else is sent
    // between them.
    EXPECT_EQ(Cmds(*Host), (std::vector<int>{232, 228, 260, 236}));
    EXPECT_FALSE(form->DeferLoadJATimerActive());
    const TJson chart = LastPayload(*Host, 232);
    // The candle of the 6th is missing because the clock stands on the 5th. Times go out as
    // milliseconds, hence the factor 1000, and "UI" is an empty array while no page settings are
    // saved.
    EXPECT_EQ(JsonToText(chart),
              "{\"#\":\"005930\",\"@\":\"삼성전자\",\"+\":[[" + std::to_string(Day(4) * 1000) +
                  R"(,100,110,90,105,1000,5]],"W26H":"1700000000000","W52H":"1690000000000",)"
                  R"("W00H":"0","UI":[]})");
    EXPECT_EQ(JsonToText(LastPayload(*Host, 228)),
              R"({"#":"005930","W26H":"1700000000000","W52H":"1690000000000","W00H":"0"})");
    EXPECT_EQ(LastPayload(*Host, 260)["SI"].size(), 15u);
    EXPECT_EQ(JsonToText(LastPayload(*Host, 236)),
              "{\"#\":\"005930\",\"@\":\"삼성전자\",\"+\":[[" + std::to_string(Day(5) * 1000) + ",3,1,2]]}");
    EXPECT_TRUE(form->IsRealtimeDataVisible("005930"));
    EXPECT_FALSE(form->IsRealtimeDataVisible("000660"));
}

TEST_F(SimpleChartForm, LiveCandleNewHighsAndExtChartWhileShowing) {
    testkit::LogCapture log;
    auto form = MakeForm();
    form->ChangeStockCode("005930", false);
    form->show();
    Host->Load(true);
    // From here on the script list holds just what the live messages cause.
    Host->Scripts.clear();

    // The tick as the dispatch leaves it: the stock's quote (today's live candle) moved.
    Item->SetCandle(TCandle::Create(Now(), 70000, 71000, 69000, 70500, 100, 200));
    // The tick carries nothing but the stock code: the numbers the page gets are read from the
    // stock item, so the candle must be set before the message is sent.
    TNetCheData tick;
    tick.SC = "005930";
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCheDataRemote(tick));
    ASSERT_EQ(Cmds(*Host), (std::vector<int>{234}));
    // The candle was made at 10:00 but goes out under the start of its day.
    EXPECT_EQ(JsonToText(LastPayload(*Host, 234)), R"({"#":"005930","+":[)" + std::to_string(Day(5) * 1000) +
                                                       ",70000,71000,69000,70500,100,200]}");
    // A candle of tomorrow (the server's clock ahead) is not sent; another stock's tick neither.
    Item->SetCandle(TCandle::Create(Today() + 1, 1, 1, 1, 1, 1, 1));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCheDataRemote(tick));
    tick.SC = "000660";
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCheDataRemote(tick));
    EXPECT_EQ(Host->Scripts.size(), 1u);

    TNewHighPriceData high;
    high.W52DateU = 1;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgNewHighPriceData("000660", high));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgNewHighPriceData("005930", high));
    // One new 228 for two messages: the one for the other stock was passed over.
    EXPECT_EQ(Cmds(*Host), (std::vector<int>{234, 228}));
    EXPECT_EQ(LastPayload(*Host, 228)["W52H"], "1000");

    SendExtChart("000660");
    SendExtChart("005930");
    EXPECT_EQ(Cmds(*Host), (std::vector<int>{234, 228, 236}));
    EXPECT_TRUE(log.Has("기타차트>차트|기타차트|005930|삼성전자|Count=1|[["));
}

// A busy stock: its first trade reaches the page at once, the trades after it within the quote time go
// as one, with the latest quote, as that time ends. Out of the user's sight (the order screen covered or
// minimised) no trade goes; back in sight, the latest quote goes at once.
TEST_F(SimpleChartForm, TradesReachThePageAtMostOnceAQuoteTimeAndNotOutOfSight) {
    auto form = MakeForm();
    form->ChangeStockCode("005930", false);
    form->show();
    Host->Load(true);
    Host->Scripts.clear();
    // One trade as the form sees it: the item's candle moves first, then the message tells of it.
    // Only the close changes from trade to trade, so it tells which one reached the page.
    const auto trade = [&](int APrice) {
        Item->SetCandle(TCandle::Create(Now(), 70000, 71000, 69000, APrice, 100, 200));
        TNetCheData tick;
        tick.SC = "005930";
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCheDataRemote(tick));
    };
    const auto candles = [&] {
        const auto cmds = Cmds(*Host);
        return std::count(cmds.begin(), cmds.end(), 234);
    };
    // Index 4 is the close: the array starts with time, open, high and low.
    const auto close = [&] { return LastPayload(*Host, 234)["+"][4].get<int>(); };
    trade(70100);
    ASSERT_EQ(candles(), 1);
    EXPECT_EQ(close(), 70100);
    // No events run between these calls, so a timer cannot fire here and the three trades have to
    // wait.
    for (const int price : {70200, 70300, 70400}) trade(price);
    EXPECT_EQ(candles(), 1) << "within the quote time";
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return candles() == 2; }));
    EXPECT_EQ(close(), 70400);
    // Two quote times are long enough for a second, unwanted send to show itself.
    testkit::RunEventsFor(2 * TSimpleChartForm::kQuoteMs);
    EXPECT_EQ(candles(), 2) << "nothing after the last";

    form->showMinimized();
    for (const int price : {70500, 70600}) trade(price);
    testkit::RunEventsFor(2 * TSimpleChartForm::kQuoteMs);
    EXPECT_EQ(candles(), 2) << "minimised";
    form->showNormal();
    // The trade at 70500 is never drawn: coming back into sight sends one candle, with the quote
    // as it stands then.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return candles() == 3; }));
    EXPECT_EQ(close(), 70600);
}

TEST_F(SimpleChartForm, PageUiSettingsAreKeptAndComeBackInTheNextChart) {
    auto form = MakeForm();
    form->ChangeStockCode("005930", false);
    form->show();
    Host->Load(true);
    Host->Post(R"({"UI":[{"ma":[5,20]},"dark"],"x":1})");
    // Just the "UI" array is kept; the "x" beside it is dropped.
    EXPECT_EQ(JsonToText(MySettings().ChartUIJA()), R"([{"ma":[5,20]},"dark"])");
    // Not an object, no "UI", or a "UI" that is no array: ignored.
    for (const char* ignored :
         {R"("UI")", "[1]", "{broken", R"({"UI":{"a":1}})", R"({"UI":"x"})", R"({"other":[1]})"})
        Host->Post(ignored, true);
    EXPECT_EQ(JsonToText(MySettings().ChartUIJA()), R"([{"ma":[5,20]},"dark"])");
    SendCandles("005930");
    EXPECT_EQ(JsonToText(LastPayload(*Host, 232)["UI"]), R"([{"ma":[5,20]},"dark"])");
}

TEST_F(SimpleChartForm, SettingsValueThatIsNoArrayDoesNotStopTheChart) {
    testkit::LogCapture log;
    // Written past the normal way in, as a damaged settings file would have it: an object where an
    // array is expected.
    MySettings().JO()["ChartUI"] = J(R"({"broken":true})");
    auto form = MakeForm();
    form->ChangeStockCode("005930", false);
    form->show();
    Host->Load(true);
    SendCandles("005930");
    ASSERT_EQ(Cmds(*Host), (std::vector<int>{232, 228, 260}));
    // The key is left out altogether, unlike the empty array sent when nothing was saved.
    EXPECT_FALSE(LastPayload(*Host, 232).contains("UI"));
    EXPECT_GE(log.Count("차트|UI설정|UI|무시="), 1);
    // The page's next settings replace the unreadable value with an array, which comes back.
    Host->Post(R"({"UI":[7]})");
    EXPECT_EQ(JsonToText(MySettings().JO()["ChartUI"]), "[7]");
    SendCandles("005930");
    EXPECT_EQ(JsonToText(LastPayload(*Host, 232)["UI"]), "[7]");
}

TEST_F(SimpleChartForm, InsideAPanelItFillsThePanel) {
    // Replaces the factory without setting Host; the case reaches its host through the form
    // instead.
    SetPageHostFactory([](QWidget* AParent) { return std::make_unique<TFakePageHost>(AParent); });
    QWidget panel;
    panel.resize(500, 300);
    // The panel is the form's Qt parent and deletes it, so the case must not.
    auto* form = new TSimpleChartForm(&panel, "http://h/page.html");
    panel.show();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return form->isVisible(); }, 2000));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->geometry(), panel.rect());
    EXPECT_EQ(form->PageHost()->Widget()->geometry(), form->rect());
    EXPECT_EQ(static_cast<TFakePageHost*>(form->PageHost())->Navigations.size(), 1u);
}

TEST_F(SimpleChartForm, NoBrowserBuildsAndKeepsButSendsNothing) {
    auto form = MakeForm(false);
    EXPECT_FALSE(form->WebView2Enabled());
    EXPECT_EQ(form->PageHost(), nullptr);
    form->ChangeStockCode("005930", false);
    SendCandles("005930");
    SendExtChart("005930");
    // The texts are built and kept even with no page to send them to, yet no timer is started to
    // wait for a load that cannot come.
    EXPECT_FALSE(form->ChartJsonText().empty());
    EXPECT_FALSE(form->ExtChartJsonText().empty());
    EXPECT_FALSE(form->DeferLoadJATimerActive());
    form->LoadChart();
    EXPECT_FALSE(form->DeferLoadJATimerActive());
}

TEST_F(SimpleChartForm, DataClearAsksAgainAndRemovalForgetsTheStock) {
    auto form = MakeForm();
    form->ChangeStockCode("005930", false);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    // Long enough for a reload to have happened, as the delay is 0 here.
    testkit::RunEventsFor(50);
    EXPECT_EQ(Requests.size(), 8u);  // hidden: no new requests
    form->show();
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Requests.size() == 16u; }, 2000));

    // A window gone before its delayed reload: nothing happens and nothing crashes.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    // The reload is still pending at this point; it must not touch the destroyed form, and the
    // count stays at 16.
    form.reset();
    testkit::RunEventsFor(50);
    EXPECT_EQ(Requests.size(), 16u);

    form = MakeForm();
    form->ChangeStockCode("005930", false);
    // An update of the stock leaves it chosen; its removal, sent next, empties the code.
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  TMsgStockItemChange(icUpdate, StockItems().Find("005930")));
    EXPECT_EQ(form->StockCode(), "005930");
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  TMsgStockItemChange(icRemove, StockItems().Find("005930")));
    EXPECT_EQ(form->StockCode(), "");
}

// Asked while the data server's link is down, the stock's data waits for the link; a request that
// cannot wait (the link was stopped, too many wait) is said over the window, once for the stock's
// requests together, and none of them is recorded as sent.
TEST_F(SimpleChartForm, ARequestThatCannotWaitIsSaidOverTheWindow) {
    const auto saying = [] { return testkit::ToastsSaying(kRequestNotSentMessage); };
    auto form = MakeForm();
    form->show();
    Session.DataServerConnected = false;
    form->ChangeStockCode("005930", false);
    // Requests that wait for the link are recorded like sent ones, so the list is emptied before
    // the refusal is tried.
    EXPECT_EQ(Requests.size(), 8u) << "waiting";
    EXPECT_EQ(saying(), 0);
    Requests.clear();
    Session.DataRequestsRefused = true;
    form->ChangeStockCode("005930", true);
    EXPECT_TRUE(Requests.empty());
    // The eight refused requests of one stock give a single toast.
    EXPECT_EQ(saying(), 1);
    form->ChangeStockCode("005930", true);
    EXPECT_EQ(saying(), 1) << "the words said again replace the last";
    form.reset();
    EXPECT_EQ(saying(), 0) << "the words go with their window";
    // Carries out deletions put off with deleteLater, which would otherwise wait for an event loop
    // and could reach into the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace varnok
