#pragma once
// The server's ranking of the largest companies by market capitalisation (lists 160, 162 and 164) as a
// live grid in the standard layout with two columns after it: the capitalisation in millions and the
// rank. Each row keeps its own copy of the list's record; a pushed row is filtered by the delayed pass
// only, and the grid re-sorts by rank every 10 s.

#include <functional>
#include <memory>
#include <vector>

#include "gridkit/StockRecordVST.h"
#include "itemlists/MarketFactLists.h"

namespace varnok {

namespace capcol {
inline constexpr int MarketCap = 33, No = 34;
}

using TTopMarketCapVSTClick = TStockRecordVST<TStockListVST>::TClick;

// A designed grid of the list: the standard layout and the two columns, rows and header 24 high.
TVirtualStringTree* NewTopMarketCapTree(QWidget* AParent = nullptr);

class TTopMarketCapVST : public TStockRecordVST<TStockListVST> {
  public:
    TTopMarketCapVST(TVirtualStringTree* AVST, TTopMarketCapType ATopMarketCapType);

    TTopMarketCapType TopMarketCapType() const { return FTopMarketCapType; }
    int DataId() const { return TopMarketCapDataId(FTopMarketCapType); }

    // The row of the record's stock takes a copy of it (an existing row keeps its highlight; a new one
    // is highlighted when AUpdateHighlightTimeStamp). A stock the master does not know gets no row.
    void AddOrUpdate(const TTopMarketCapData& AData, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TCustomItem<TTopMarketCapData>>& AItem);
    void LoadData();
    void LoadData(const TTopMarketCapItems& AItems);
    // The stock of the focused row; null when none.
    // The record of a row (null for none).
    static const TTopMarketCapData* RowData(const TStockRow* ARow);

    void DebugLogs(const std::string&) override {}
    // The list stores a change of rank alone without telling anyone: before each repaint and re-sort
    // the rows take the list's current rank and capitalisation.
    void AutoRefreshTimerTimer() override;
    void RefreshFromList();

    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;

  protected:
    bool GreyWarnedNames() const override { return true; }
    bool ShowFilteredShowsAll() const override { return true; }

  private:
    TTopMarketCapType FTopMarketCapType;
};

}  // namespace varnok
