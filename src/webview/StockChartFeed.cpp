/*
 * Keeps a stock chart page in step with the stock its owner names. Full charts and extra series go
 * into the page push, while live candles, new highs and stock facts are sent only to a page that
 * has loaded. Messages arrive through the subscriptions, are narrowed to the owner's stock where
 * they concern one, and end in an owner hook or a send. The owner's code is asked for anew each
 * time and quotes are read from the stock master, so neither is cached here. The last facts text
 * is remembered, to avoid sending the same facts twice.
 */
#include "webview/StockChartFeed.h"

#include <utility>

#include "datastore/StockItems.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "webview/ChartPayloads.h"

namespace varnok {

TStockChartFeed::TStockChartFeed(IPageHost* AHost, THooks AHooks) : FHooks(std::move(AHooks)) {
    FPush = std::make_unique<TChartPagePush>(AHost);
    FPush->Companions.push_back({chartpage::kCmdNewHigh, [this] { return NewHighText(); }});
    // The text is recorded as it is handed out, so SendChangedStockInfo later compares with the
    // facts that went along with the chart.
    FPush->Companions.push_back(
        {chartpage::kCmdStockInfo, [this] { return FSentStockInfo = StockInfoText(); }});
    // The kept candles are as old as their answer: the quote since then closes the pushed chart.
    FPush->Companions.push_back({chartpage::kCmdLiveCandle, [this] { return QuoteCandleText(); }});
    Subscribe();
}

// The subscriptions end first because their handlers use FPush; a message handled after the push
// was gone would reach a null pointer.
TStockChartFeed::~TStockChartFeed() {
    FSubscriptions.clear();
    FPush.reset();
}

void TStockChartFeed::Subscribe() {
    auto& subs = FSubscriptions;
    subs.push_back(varnok::Subscribe<TMsgDayCandles>([this](const void*, const TMsgDayCandles& AMsg) {
        if (FHooks.DayCandles) FHooks.DayCandles(AMsg.StockCode, AMsg.StockName, AMsg.DayCandlesJA);
    }));
    // A trade counts only while the owner shows and the code matches. Out of sight it just raises
    // the flag, so any number of trades leave one held mark and no candle is queued. In sight, the
    // Traded hook replaces the direct send, and the owner is then expected to call SendQuote
    // itself.
    subs.push_back(varnok::Subscribe<TMsgCheDataRemote>([this](const void*, const TMsgCheDataRemote& AMsg) {
        const std::string code = Code();
        if (!Showing() || code.empty() || AMsg.Value().SC != code) return;
        if (!InSight()) {
            FTradeHeld = true;
            return;
        }
        if (FHooks.Traded) {
            FHooks.Traded();
            return;
        }
        SendQuote();
    }));
    subs.push_back(
        varnok::Subscribe<TMsgNewHighPriceData>([this](const void*, const TMsgNewHighPriceData& AMsg) {
            // Unlike a trade, a new high is not tied to the owner showing: a hidden window whose
            // page is loaded still gets it.
            const std::string code = Code();
            if (code.empty() || AMsg.StockCode != code) return;
            SendNewHighPriceData(AMsg.StockCode, AMsg.NewHighPriceData);
        }));
    subs.push_back(varnok::Subscribe<TMsgExtChartItemReceived>(
        [this](const void*, const TMsgExtChartItemReceived& AMsg) {
            if (!Showing()) return;
            UpdateExtChart(AMsg.Value().StockCode, AMsg.Value().Arrays);
        }));
    subs.push_back(varnok::Subscribe<TMsgClearData>([this](const void*, const TMsgClearData&) {
        // Both hooks are needed, and the owner must agree and be showing when the message comes.
        // These conditions are not asked again when the delay has run out; without a delay hook
        // the delay is 0.
        if (!FHooks.CanReload || !FHooks.CanReload() || !Showing() || !FHooks.Reload) return;
        std::weak_ptr<const void> alive = FAlive;
        AsyncCallEx(FHooks.ReloadDelayMs ? FHooks.ReloadDelayMs() : 0, alive, [this] { FHooks.Reload(); });
    }));
    subs.push_back(
        varnok::Subscribe<TMsgStockItemChange>([this](const void*, const TMsgStockItemChange& AMsg) {
            const auto item = FHooks.StockItem ? FHooks.StockItem() : nullptr;
            // The entries are compared as objects, not by code. An owner without the
            // StockItemChanged hook stops here, so it gets no facts from this message either.
            if (!item || AMsg.StockItem != item || !FHooks.StockItemChanged) return;
            FHooks.StockItemChanged(AMsg.ChangeType);
            if (AMsg.ChangeType == icUpdate) SendChangedStockInfo();
        }));
}

// Today's quote is merged only when the chart is of the owner's current stock, since QuoteCandleJA
// reads that stock: with A as the owner's stock, a chart of B keeps its candles as they came. The
// new-high record is passed as null for a stock the master doesn't know, so that a default record
// is not taken for real data.
void TStockChartFeed::SetChart(const std::string& AStockCode, const std::string& AStockName,
                               const TJson& ACandlesJA) {
    auto item = StockItems().Find(AStockCode);
    const TNewHighPriceData newHigh = item ? item->NewHighPriceData() : TNewHighPriceData();
    const std::optional<TJson> ui = FHooks.UiSettings ? FHooks.UiSettings() : std::nullopt;
    // The answer's candles are as old as the answer: today's quote goes in the chart itself, so that
    // the page's first picture of the stock shows the live price, never the answer's day before it.
    const std::optional<TJson> quote = AStockCode == Code() ? QuoteCandleJA() : std::nullopt;
    const TJson candles = quote ? chartpage::WithTodaysCandle(ACandlesJA, *quote) : ACandlesJA;
    const TJson jo = chartpage::StockChartJO(AStockCode, AStockName, candles, item ? &newHigh : nullptr,
                                             ui ? &*ui : nullptr);
    FPush->SetChart(JsonToText(jo));
}

// A candle that yields no payload, or comes before the page is ready, is dropped and not kept. The
// code is not compared with the owner's here, so the caller must pass the right one.
void TStockChartFeed::SendLiveCandle(const std::string& AStockCode, const TJson& ADayCandleJA) {
    auto jo = chartpage::LiveCandleJO(AStockCode, ADayCandleJA);
    if (!jo || !FPush->HasBrowser() || !FPush->PageLoaded()) return;
    FPush->Send(chartpage::kCmdLiveCandle, JsonToText(*jo));
}

void TStockChartFeed::SendQuoteCandle() {
    const std::string text = QuoteCandleText();
    if (text.empty() || !FPush->HasBrowser() || !FPush->PageLoaded()) return;
    FPush->Send(chartpage::kCmdLiveCandle, text);
}

void TStockChartFeed::SendQuote() {
    SendQuoteCandle();
    SendChangedStockInfo();
}

std::optional<TJson> TStockChartFeed::QuoteCandleJA() const {
    // Today's candle is the one the header's quote reads (the master's live candle), not a copy kept
    // beside it: a master update without a tick moves the quote and never the copy.
    const std::string code = Code();
    auto item = code.empty() ? nullptr : StockItems().Find(code);
    if (!item) return std::nullopt;
    const TCandle quote = item->Candle();
    // A quote that fails this check gives no candle at all, so SetChart keeps the answer's candles
    // and SendQuoteCandle sends nothing.
    if (!quote.IsValidForCompositeIndex()) return std::nullopt;
    TDayCandle day;
    day.Update(quote);
    return day.ToChartJA();
}

// An empty string means there is nothing to send, whether the stock, its quote or the payload is
// lacking.
std::string TStockChartFeed::QuoteCandleText() const {
    const std::optional<TJson> quote = QuoteCandleJA();
    auto jo = quote ? chartpage::LiveCandleJO(Code(), *quote) : std::nullopt;
    return jo ? JsonToText(*jo) : std::string();
}

void TStockChartFeed::SendNewHighPriceData(const std::string& AStockCode) {
    const std::string text = NewHighText();
    // The text was built for the owner's stock whatever code was passed, so a call for another
    // stock has to stop here.
    if (AStockCode != Code() || text.empty() || !FPush->PageLoaded()) return;
    FPush->Send(chartpage::kCmdNewHigh, text);
}

// Uses the record as received instead of the master's; the code is not checked here, as the
// subscription has already done so.
void TStockChartFeed::SendNewHighPriceData(const std::string& AStockCode,
                                           const TNewHighPriceData& ANewHighPriceData) {
    auto jo = chartpage::NewHighJO(AStockCode, &ANewHighPriceData);
    if (!jo || !FPush->PageLoaded()) return;
    FPush->Send(chartpage::kCmdNewHigh, JsonToText(*jo));
}

void TStockChartFeed::UpdateExtChart(const std::string& AStockCode,
                                     const std::vector<TExtChartValue>& AArrays) {
    if (AStockCode.empty() || AStockCode != Code()) return;
    const std::string name = StockItems().StockName(AStockCode);
    const TJson jo = chartpage::ExtChartJO(AStockCode, name, AArrays);
    MyDebug().DebugOutput(
        Format("차트|기타차트|%s|%s|Count=%d|%s",
               {AStockCode, name, static_cast<int>(AArrays.size()), JsonExcerpt(jo["+"], 255)}),
        false, true, "기타차트");
    // No test for a loaded page here, unlike the live sends: the series is handed to the push in
    // any case.
    FPush->SetExtChart(JsonToText(jo));
}

std::string TStockChartFeed::NewHighText() const {
    const std::string code = Code();
    auto item = code.empty() ? nullptr : StockItems().Find(code);
    if (!item) return {};
    const TNewHighPriceData data = item->NewHighPriceData();
    auto jo = chartpage::NewHighJO(code, &data);
    return jo ? JsonToText(*jo) : std::string();
}

void TStockChartFeed::SendChangedStockInfo() {
    // The facts follow the quote the header shows (the market value moves with every price), so that
    // the page and the header never show two figures of one value.
    if (!FPush->HasBrowser() || !FPush->PageLoaded() || FPush->ChartText().empty()) return;
    std::string text = StockInfoText();
    if (text == FSentStockInfo) return;
    // The text is remembered only if the send succeeded. If F1 was sent and F2 fails, F1 stays
    // recorded, so the next call still sees a difference and tries again.
    if (FPush->Send(chartpage::kCmdStockInfo, text)) FSentStockInfo = std::move(text);
}

// A missing entry is passed on as null and a text is still built, so this one doesn't use an empty
// string for "nothing" as the other text builders do.
std::string TStockChartFeed::StockInfoText() const {
    const auto item = FHooks.StockItem ? FHooks.StockItem() : nullptr;
    return JsonToText(chartpage::StockInfoJO(Code(), item.get()));
}

}  // namespace varnok
