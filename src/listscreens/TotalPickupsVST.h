#pragma once
// The combined pick-up list (226) as a live grid: one row per stock that a signal family caught, with
// a check mark per family (supply/demand, chart, earnings) and the stock's score on a coloured badge.
// Each row keeps its own copy of the list's record. Without a sort column the rows are ranked by how
// many families caught them, then by score, foreigners', institutions' buying and volume.

#include <functional>
#include <memory>
#include <vector>

#include "gridkit/StockListVST.h"
#include "itemlists/PickLists.h"

namespace varnok {

namespace pickupcol {
inline constexpr int IsSP = 9, IsChart = 10, IsPerf = 11, Score = 12;
}

using TTotalPickUpVSTOnClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem,
                                                  const TTotalPickUpData& AData, bool AIsManual)>;

// The designed grid: columns 0 to 8 of the stock rows, the three marks and the score; rows and header
// 24 high, no sort column.
TVirtualStringTree* NewTotalPickUpTree(QWidget* AParent = nullptr);
// The check mark of the marks' columns, from the program's resources.
QPixmap TotalPickUpCheckImage();

class TTotalPickUpVST : public TStockListVST {
  public:
    explicit TTotalPickUpVST(TVirtualStringTree* AVST);

    void AddOrUpdate(const std::shared_ptr<TCustomItem<TTotalPickUpData>>& AItem,
                     bool AUpdateHighlightTimeStamp);
    // The row of the record's stock takes a copy of it (an existing row keeps its highlight).
    void AddOrUpdate(const TTotalPickUpData& AData, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TCustomItem<TTotalPickUpData>>& AItem);
    void LoadData();
    void LoadData(const TTotalPickUpItems& ATotalPickUps);
    // A copy of the focused row's record; an empty record when no row is focused.
    TTotalPickUpData FocusedData() const;
    static const TTotalPickUpData* RowData(const TStockRow* ARow);

    // The flag only: the grid has no diagnostic columns.
    void ToggleDebugHeaderVisible() override { FDebugHeaderVisible = !FDebugHeaderVisible; }
    bool DebugHeaderVisible() const { return FDebugHeaderVisible; }
    void ToggleShowFilteredNodes() override {}

    TTotalPickUpVSTOnClick OnClick;

    bool SortsWithoutColumn() const override { return true; }
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTAfterCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                           const TRect& ACellRect) override;

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;
    std::string RowItemJson(const TStockRow& ARow) const override;

  private:
    bool FDebugHeaderVisible = false;
};

}  // namespace varnok
