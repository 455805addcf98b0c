#pragma once
// The order-book ladder of one stock: N sell levels (the farthest ask on top), N buy levels below them
// and a totals row; the volume of each level as a bar, the day's high, open and low tagged on the
// price, the current price framed and the count of the user's own unfilled orders at each price.
// The grid copies nothing of the book: every paint reads the session's live book, which the grid
// shares ownership of, and the rows hold only their side and level index. Every 50 ms the rows whose
// figures changed are repainted: a tick of another stock, or a book with the same figures, paints
// nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "broker/LibTypes.h"
#include "broker/TradeItems.h"
#include "foundation/OpenApiEvents.h"
#include "gridkit/VSTBase.h"

namespace varnok {

class THogaVST : public TVSTBase {
  public:
    enum class TRowKind { rkLevel = 1, rkTotals = 2 };
    struct TRow {
        TRowKind Kind = TRowKind::rkLevel;
        THogaLineType Side = THogaLineType::htNone;
        int Index = 0;  // 0 is the side's best price
    };
    using THogaClick = std::function<void(const THogaLine& ALine)>;

    static constexpr char kKonexMessage[] = "코넥스 호가는 당분간 지원하지 않습니다.";
    // Colours of the ladder ($00BBGGRR).
    static constexpr TColor kSellBG = 0x00FAF3EC, kBuyBG = 0x00EFF1FB, kSellBar = 0x00F2DDCC,
                            kBuyBar = 0x00D2D8F4, kLineColor = 0x00CEC2B6, kTotalsBG = 0x00F0F0F0,
                            kHighTag = 0x00AB8AFF, kOpenTag = 0x004CCBF4, kLowTag = 0x00F7A97F,
                            kFrameColor = 0x000000FF;

    // The eight columns as the order screen designs them (header hidden; display order set by
    // ApplyColumnPositions).
    static std::vector<TVSTColumn> Columns();
    static void ApplyColumnPositions(TVirtualStringTree* AVST);

    THogaVST(TVirtualStringTree* AVST, int AMaxHogaLines);
    ~THogaVST() override;

    const std::string& ItemCode() const { return FItemCode; }
    // Shows the stock's book; an unknown code leaves the ladder empty until the stock becomes known.
    void SetItemCode(const std::string& AValue);
    const std::string& StockName() const { return FStockName; }
    int MaxHogaLines() const { return FMaxHogaLines; }
    void SetMaxHogaLines(int AValue);
    bool ShowChangeRate() const { return FShowChangeRate; }
    void SetShowChangeRate(bool AValue);
    bool HogaCellGraphEnabled() const { return FHogaCellGraphEnabled; }
    void SetHogaCellGraphEnabled(bool AValue) { FHogaCellGraphEnabled = AValue; }
    double HogaCellGraphRatio() const { return FHogaCellGraphRatio; }
    void SetHogaCellGraphRatio(double AValue) { FHogaCellGraphRatio = AValue; }
    bool HogaUpdated() const { return FHogaUpdated; }
    void SetHogaUpdated(bool AValue) { FHogaUpdated = AValue; }
    bool AutoRefreshDisabled() const { return FAutoRefreshDisabled; }
    void SetAutoRefreshDisabled(bool AValue) { FAutoRefreshDisabled = AValue; }
    const std::shared_ptr<THogaLines>& HogaLines() const { return FHogaLines; }
    const std::shared_ptr<TTradeItem>& TradeItem() const { return FTradeItem; }
    // The message shown over an empty ladder (empty for none).
    const std::string& EmptyListMessage() const { return FEmptyListMessage; }
    // The level a row shows; nullptr for the totals row or without a book.
    const THogaLine* LineOf(PVirtualNode ANode) const;
    // The number of the user's unfilled orders of the shown stock at the price.
    int OwnOrderCount(int64_t APrice) const;
    // The totals row's time cell ("HH:NN:SS" of the last tick; empty without one).
    std::string TotalsTimeText() const;

    std::function<void()> OnClick;
    THogaClick OnHogaClick;
    std::function<void()> OnShowChangeRateChange;
    // The account whose unfilled orders the levels mark; unset: the session's default account.
    std::function<std::string()> AcctNoOf;

    // --- handlers
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook) override;
    void VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTAfterCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn,
                           const TRect& ACellRect) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;
    void VSTClick() override;
    void VSTFocusChanging(PVirtualNode AOldNode, PVirtualNode ANewNode, bool& AAllowed) override;

  private:
    void BuildNodes();
    // The tag letter and colour of a price ("고" over "시" over "저"); false for none.
    bool PriceTag(int64_t APrice, QString& ATag, TColor& AColor) const;
    double RateOf(int64_t APrice) const;
    void OnBookOrTick();
    void OnTradeItemEvent(const std::shared_ptr<TTradeItem>& AItem);

    std::string FItemCode;
    std::string FStockName;
    std::shared_ptr<THogaLines> FHogaLines;
    std::shared_ptr<TTradeItem> FTradeItem;
    bool FHogaUpdated = false;
    int FMaxHogaLines;
    bool FHogaCellGraphEnabled = true;
    double FHogaCellGraphRatio = 5.0;
    bool FAutoRefreshDisabled = false;
    bool FShowChangeRate = false;
    std::string FEmptyListMessage;
    PVirtualNode FFooterNode1 = nullptr;
    TEventSubscription FBookEvents, FTickEvents, FStockEvents;
};

}  // namespace varnok
