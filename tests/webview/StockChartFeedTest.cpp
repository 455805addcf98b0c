// The chart feed both stock chart windows own: which messages reach its owner's hooks, when a live
// candle, a new high or a reload follows, and that it never outlives its owner's delayed reload.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datastore/StockItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/ProtocolMessages.h"
#include "kit/FakePageHost.h"
#include "kit/Kit.h"
#include "webview/StockChartFeed.h"

namespace varnok {
namespace {

// Drives one TStockChartFeed from both ends. Messages go in through the default TMessageManager,
// what the feed tells its owner is recorded in Events by the hooks, and what it tells the page
// lands in Host.Scripts. The hooks read Code, Item, Showing and CanReload through this at each
// call, so a test changes the owner's state by setting a member, without making a new feed.
class StockChartFeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both stocks get an entry: the tests look up the second one as another stock's item and
        // send messages for it.
        for (const char* code : {"005930", "000660"}) {
            auto item = StockItems().StockItem(code, true);
            TStockData data;
            data.S = code;
            data.N = std::string("종목") + code;
            data.SP = 70000;
            item->SetStockData(data);
        }
        Item = StockItems().Find("005930");
        // Today's figures here are the ones the chart test expects as its quote row: 70000, 71000,
        // 69000, 70500, 100, 200.
        Item->LastDayCandle().Update(Today(), 70000, 71000, 69000, 70500, 100, 200);
        Item->SetCandle(TCandle::Create(Now(), 70000, 71000, 69000, 70500, 100, 200));
        TStockChartFeed::THooks hooks;
        hooks.StockCode = [this] { return Code; };
        hooks.StockItem = [this] { return Item; };
        hooks.Showing = [this] { return Showing; };
        hooks.DayCandles = [this](const std::string& ACode, const std::string&, const TJson&) {
            Events.push_back("candles:" + ACode);
        };
        // The owner shows the quote beside the page and sends it with its own refresh, here at once.
        hooks.Traded = [this] {
            Events.push_back("traded");
            // Uses Feed, so this hook can run only while the feed exists. It gives each accepted
            // trade a second send of the quote, which the feed must not pass on as a second
            // candle.
            Feed->SendQuote();
        };
        hooks.CanReload = [this] { return CanReload; };
        // No wait, but the reload still comes through the event loop, so tests run events before
        // they look for it.
        hooks.ReloadDelayMs = [] { return 0; };
        hooks.Reload = [this] { Events.push_back("reload"); };
        hooks.StockItemChanged = [this](TItemChangeType AType) {
            Events.push_back("item:" + std::to_string(static_cast<int>(AType)));
        };
        Feed = std::make_unique<TStockChartFeed>(&Host, std::move(hooks));
    }
    // The feed ends while the host and the members its hooks read are still there. A test that has
    // already reset it loses nothing, as resetting an empty pointer does nothing.
    void TearDown() override { Feed.reset(); }

    // The ones are filler. A test that needs a new price puts it into Item with SetCandle before
    // it calls this.
    void Trade(const std::string& ACode) {
        TMessageManager::DefaultManager().SendMessage(
            nullptr, TMsgCheDataRemote(TNetCheData::Create(ACode, Now(), 1, 1, 1, 1, 1, 1)));
    }
    int Sent(int ACmd) const {
        int n = 0;
        // rfind with position 0 matches only at the start of the script, and the comma ends the
        // number, so asking for 23 does not count a 232 call.
        for (const auto& s : Host.Scripts)
            n += s.rfind("processApp2Web(" + std::to_string(ACmd) + ",", 0) == 0;
        return n;
    }

    testkit::FakeClock Clock;
    test::TFakePageHost Host;
    std::string Code = "005930";
    std::shared_ptr<TStockItem> Item;
    bool Showing = true;
    bool CanReload = true;
    std::vector<std::string> Events;
    std::unique_ptr<TStockChartFeed> Feed;
};

TEST_F(StockChartFeedTest, TradesOfTheOwnersStockGoToThePageOnlyWhileItShowsAndTheLoadedPage) {
    struct TCase {
        const char* Name;
        const char* TradeCode;
        bool Showing, Loaded;
        std::vector<std::string> Events;
        int Sent234;
    } cases[] = {
        {"own stock, page ready", "005930", true, true, {"traded"}, 1},
        {"page not loaded yet", "005930", true, false, {"traded"}, 0},
        {"owner hidden", "005930", false, true, {}, 0},
        {"another stock", "000660", true, true, {}, 0},
    };
    // The cases share one feed, which holds back a candle it has already sent. The one case that
    // expects a candle runs first, while none has gone out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Events.clear();
        Host.Scripts.clear();
        Host.Load(c.Loaded);
        Showing = c.Showing;
        Trade(c.TradeCode);
        EXPECT_EQ(Events, c.Events);
        EXPECT_EQ(Sent(234), c.Sent234);
    }
}

// A trade sends today's candle as the quote has it; a second send of the same candle (the window's quote
// refresh after the trade, a trade that moved nothing the chart shows) does not reach the page.
TEST_F(StockChartFeedTest, TodaysCandleReachesThePageOnceForEachChange) {
    Host.Load(true);
    Feed->SetChart(Code, "종목005930", TJson::array());
    ASSERT_EQ(Sent(234), 1);  // with the full chart
    Trade(Code);
    Feed->SendQuoteCandle();
    EXPECT_EQ(Sent(234), 1);
    // The price goes from 70500 to 70600 and the last figure from 200 to 300. The two trades and
    // the direct send that follow add one script between them, taking the count from 1 to 2.
    Item->SetCandle(TCandle::Create(Now(), 70000, 71000, 69000, 70600, 100, 300));
    Trade(Code);
    Feed->SendQuoteCandle();
    Trade(Code);
    EXPECT_EQ(Sent(234), 2);
}

// The chart carries today's quote itself: the page's first picture of the stock never shows the
// answer's last day (older than the quote) before the live price.
TEST_F(StockChartFeedTest, TheChartGoesToThePageWithTodaysQuoteInIt) {
    const int64_t today = DateToUnix(Today()), yesterday = today - 86400;
    const TJson older = TJson::array({yesterday - 86400, 69000, 69500, 68000, 69000, 90, 1});
    // Has today's date but other figures than the quote, so the test can tell a replaced row from
    // one added beside it: two rows in, two rows out.
    const TJson stale = TJson::array({today, 70000, 70000, 70000, 70000, 7, 1});
    const TJson quote = TJson::array({today, 70000, 71000, 69000, 70500, 100, 200});
    const struct {
        const char* Name;
        TJson Answer;
        bool Quoted;
        TJson Sent;
    } cases[] = {
        {"the answer ends yesterday", TJson::array({older}), true, TJson::array({older, quote})},
        {"the answer has today's day as it was", TJson::array({older, stale}), true,
         TJson::array({older, quote})},
        {"no candles yet", TJson::array(), true, TJson::array({quote})},
        {"no quote yet", TJson::array({older, stale}), false, TJson::array({older, stale})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty candle stands for a stock without a quote. It is set anew in each case because
        // the cases share Item.
        Item->SetCandle(c.Quoted ? TCandle::Create(Now(), 70000, 71000, 69000, 70500, 100, 200) : TCandle());
        Host.Load(true);
        // Cleared after the load, so that the first script left is the first one SetChart sent.
        Host.Scripts.clear();
        Feed->SetChart(Code, "종목005930", c.Answer);
        ASSERT_FALSE(Host.Scripts.empty());
        const std::string& script = Host.Scripts.front();
        const std::string head = "processApp2Web(232, ";
        ASSERT_EQ(script.rfind(head, 0), 0u) << "the chart goes first";
        // The head ends just before the object and the 1 taken off is the call's closing
        // parenthesis, which leaves plain JSON. Its "+" holds the candle rows.
        TJson sent = ParseJson(script.substr(head.size(), script.size() - head.size() - 1))["+"];
        // The page gets times in milliseconds and the expected rows are in seconds: 1700006400000
        // becomes 1700006400.
        for (TJson& candle : sent) candle[0] = candle[0].get<int64_t>() / 1000;
        EXPECT_EQ(sent, c.Sent);
    }
}

// The page's market value and the header's are one figure: a trade that moves the value sends the
// stock's facts again, as the stock master has them; one that leaves it alone sends nothing more.
TEST_F(StockChartFeedTest, ThePagesMarketValueFollowsTheTradedPrice) {
    TStockExtra extra;
    extra.CS = 5969783;  // thousands of shares
    Item->SetStockExtra(extra);
    Host.Load(true);
    Feed->SetChart(Code, "종목005930", TJson::array());
    const auto sentCaps = [this] {
        std::vector<uint64_t> caps;
        const std::string head = "processApp2Web(260,";
        for (const auto& s : Host.Scripts) {
            if (s.rfind(head, 0) != 0) continue;
            // Cuts at the last parenthesis, the call's own, so one inside the JSON text does no
            // harm.
            const TJson jo = ParseJson(s.substr(head.size(), s.rfind(')') - head.size()));
            caps.push_back(jo["SI"][6].get<uint64_t>());
        }
        return caps;
    };
    // Read before the trades, since the value moves with each new price.
    const uint64_t atOpen = Item->MarketCap();
    ASSERT_EQ(sentCaps(), std::vector<uint64_t>{atOpen});
    // The repeated 71300 is the trade that leaves the value alone: three trades add two values to
    // the opening one.
    for (const int price : {71300, 71300, 71500}) {
        Item->SetCandle(TCandle::Create(Now(), 70000, 71500, 69000, price, 100, 200));
        Trade(Code);
    }
    // Price times thousands of shares over 100000 gives units of 100 million: 71300 * 5969783 /
    // 100000 is 4256455, the fraction dropped. The product is over 32 bits, hence the ull.
    EXPECT_EQ(sentCaps(), (std::vector<uint64_t>{atOpen, 71300ull * 5969783 / 100000, Item->MarketCap()}))
        << "the figure the header shows, once for each value";
}

TEST_F(StockChartFeedTest, CandlesNewHighsAndItemChangesReachTheOwner) {
    Host.Load(true);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgDayCandles("000660", "x", TJson::array()));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemChange(icUpdate, Item));
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  TMsgStockItemChange(icRemove, StockItems().Find("000660")));
    EXPECT_EQ(Events, (std::vector<std::string>{"candles:000660",
                                                "item:" + std::to_string(static_cast<int>(icUpdate))}))
        << "every stock's candles go to the owner; only its own entry's changes";

    TNewHighPriceData high;
    high.W26DateU = static_cast<uint32_t>(DateToUnix(Today() - 3));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgNewHighPriceData("000660", high));
    // Checked between the two messages, because a single count after both could not tell whose
    // high reached the page.
    EXPECT_EQ(Sent(228), 0);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgNewHighPriceData("005930", high));
    EXPECT_EQ(Sent(228), 1);
}

TEST_F(StockChartFeedTest, ADataClearReloadsOnlyAShowingOwnerThatCanAskAgain) {
    struct TCase {
        const char* Name;
        bool Showing, CanReload;
        bool Reloads;
    } cases[] = {{"showing, known stock", true, true, true},
                 {"hidden", false, true, false},
                 {"no stock to ask for", true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Events.clear();
        Showing = c.Showing;
        CanReload = c.CanReload;
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
        // Also run where no reload is expected, so that a wrong one has time to show up.
        testkit::RunEventsFor(testkit::ScaledMs(50));
        EXPECT_EQ(Events, c.Reloads ? std::vector<std::string>{"reload"} : std::vector<std::string>{});
    }

    Events.clear();
    // The last case left CanReload false, which would keep Events empty by itself and prove
    // nothing about the feed's end.
    Showing = CanReload = true;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    // Ends the feed between the message and its reload. The Reload hook only touches the fixture,
    // which is still alive, so a reload that ran anyway would show in Events.
    Feed.reset();
    testkit::RunEventsFor(testkit::ScaledMs(50));
    EXPECT_TRUE(Events.empty()) << "a reload due after its feed ended does not run";
}

}  // namespace
}  // namespace varnok
