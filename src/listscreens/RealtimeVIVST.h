#pragma once
// The day's volatility interruptions (list 156) as a live grid: one row per stock and kind (static or
// dynamic), keyed "code|kind|" as the list keys them, with the trigger price, its distance from the
// stock's live base price, its disparity and the trigger and release times. Rows share the list's
// items; every add or update restarts the row's highlight.

#include <functional>
#include <memory>
#include <vector>

#include "gridkit/StockRecordVST.h"
#include "itemlists/MarketFactLists.h"

namespace varnok {

namespace vicol {
inline constexpr int VIType = 9, VIPrice = 10, VIChangeRate = 11, VIDispRate = 12, TimeIn = 13, TimeOut = 14;
}

using TRealtimeVIItem = TCustomItem<TRealtimeVIData>;
using TRealtimeVIVSTClick = TStockRecordVST<TStockListVST, TRealtimeVIItem>::TClick;

// The designed grid: columns 0 to 8 of the stock rows and the six VI columns; rows and header 24 high.
TVirtualStringTree* NewRealtimeVITree(QWidget* AParent = nullptr);

class TRealtimeVIVST : public TStockRecordVST<TStockListVST, TRealtimeVIItem> {
  public:
    explicit TRealtimeVIVST(TVirtualStringTree* AVST);

    void AddOrUpdate(const std::shared_ptr<TRealtimeVIItem>& AItem, bool AUpdateHighlightTimeStamp);
    // By the item key ("code|kind|").
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TRealtimeVIItem>& AItem);
    void LoadData();
    void LoadData(const TRealtimeVIItems& AItems);
    // (VI price - base price) / base price x 100 with the stock's live base price; 0 without a stock
    // or a base price.
    static double VIChangeRate(const TStockRow& ARow);

    // The flag only: the grid has no diagnostic columns.
    void ToggleDebugHeaderVisible() override { FDebugHeaderVisible = !FDebugHeaderVisible; }
    bool DebugHeaderVisible() const { return FDebugHeaderVisible; }
    void ToggleShowFilteredNodes() override {}

    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTAfterCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                           const TRect& ACellRect) override;

  protected:
    std::string RowItemJson(const TStockRow& ARow) const override;

  private:
    bool FDebugHeaderVisible = false;
};

}  // namespace varnok
