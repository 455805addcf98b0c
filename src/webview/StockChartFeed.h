#pragma once
// What every stock chart window does with its page besides showing it: it owns the page push with the
// stock payloads that follow a full chart (new highs 228, stock facts 260, today's quote 234), builds
// the chart (232), the live candle (234), the new highs and the extra series (236) of its owner's
// stock, and follows the messages that feed them (day candles, trades, new highs, extra series, a data
// clear, a removed stock). The owner names its stock and says through the hooks what a message means
// for it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datastore/SPDetailItems.h"
#include "datastore/StockItem.h"
#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"
#include "webview/ChartPagePush.h"
#include "webview/PageHost.h"

namespace varnok {

class TStockChartFeed {
  public:
    struct THooks {
        // The owner's stock ("" none), its master entry (may be null) and whether the owner shows.
        std::function<std::string()> StockCode;
        std::function<std::shared_ptr<TStockItem>()> StockItem;
        std::function<bool()> Showing;
        // Whether the user can see the owner's page now (none: whenever it shows). A trade of the
        // owner's stock while not is held back (TakeHeldTrade).
        std::function<bool()> InSight;
        // Day candles of any stock arrived (the owner checks the code).
        std::function<void(const std::string& ACode, const std::string& AName, const TJson& AJA)> DayCandles;
        // The chart page's "UI" array to put in 232; none leaves it out, a non-array is logged and left out.
        std::function<std::optional<TJson>()> UiSettings;
        // A trade of the owner's stock while it shows. An owner with this hook shows the quote beside
        // the page (a header) and sends it to the page itself, with its own refresh (SendQuote), so
        // that both show the same trade; without it the feed sends the quote to the page at once.
        std::function<void()> Traded;
        // The server cleared its data: whether the owner asks again, the delay, and the asking.
        std::function<bool()> CanReload;
        std::function<int()> ReloadDelayMs;
        std::function<void()> Reload;
        // The owner's master entry changed (icUpdate) or went (icRemove).
        std::function<void(TItemChangeType AChangeType)> StockItemChanged;
    };

    // AHost may be null (no browser: payloads are kept, nothing is sent).
    TStockChartFeed(IPageHost* AHost, THooks AHooks);
    ~TStockChartFeed();
    TStockChartFeed(const TStockChartFeed&) = delete;
    TStockChartFeed& operator=(const TStockChartFeed&) = delete;

    TChartPagePush& Push() { return *FPush; }
    const TChartPagePush& Push() const { return *FPush; }

    // 232 of the candles with today's quote in them, kept and pushed (with 228, 260 and 234 after it).
    void SetChart(const std::string& AStockCode, const std::string& AStockName, const TJson& ACandlesJA);
    // 234 of one candle of the owner's stock, when the page is ready.
    void SendLiveCandle(const std::string& AStockCode, const TJson& ADayCandleJA);
    // 234 of today's candle as the stock master's quote has it (what the owner's header shows), when
    // the page is ready; the same follows every full chart and every trade.
    void SendQuoteCandle();
    std::string QuoteCandleText() const;
    // Today's candle [T, O, H, L, C, V, M] as the stock master's quote has it; none without a quote.
    std::optional<TJson> QuoteCandleJA() const;
    // Today's candle and, when they changed, the stock's facts (260): the quote as the stock master
    // has it now.
    void SendQuote();
    // Whether a trade of the owner's stock came while the owner showed out of the user's sight, since
    // the last call: the owner then shows the quote as it comes back into sight (the master has it).
    bool TakeHeldTrade() { return std::exchange(FTradeHeld, false); }
    // 228 from the stock master, or from a received record, when the page is ready.
    void SendNewHighPriceData(const std::string& AStockCode);
    void SendNewHighPriceData(const std::string& AStockCode, const TNewHighPriceData& ANewHighPriceData);
    // 236 of the owner's stock, kept and sent, with its log line.
    void UpdateExtChart(const std::string& AStockCode, const std::vector<TExtChartValue>& AArrays);
    std::string NewHighText() const;
    std::string StockInfoText() const;
    // 260 again when the page is ready and the stock's facts changed since the last one sent.
    void SendChangedStockInfo();

  private:
    void Subscribe();
    std::string Code() const { return FHooks.StockCode ? FHooks.StockCode() : std::string(); }
    bool Showing() const { return FHooks.Showing && FHooks.Showing(); }
    bool InSight() const { return !FHooks.InSight || FHooks.InSight(); }

    THooks FHooks;
    std::unique_ptr<TChartPagePush> FPush;
    std::vector<TMessageSubscription> FSubscriptions;
    // Guards the delayed reload after a data clear against an owner gone meanwhile.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    std::string FSentStockInfo;
    bool FTradeHeld = false;
};

}  // namespace varnok
