#pragma once
// The two earnings-signal grids: the earnings signals (data id 150) and the earnings turnarounds (data
// id 152). A list may hold a quarterly and a yearly signal of one stock; the grid keeps one row per
// stock, showing the signal written last, with the standard stock columns and "검출로직" (the kind of
// figures and the logic's number).

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gridkit/StockRecordVST.h"
#include "itemlists/MarketFactLists.h"

namespace varnok {

namespace perfcol {
inline constexpr int Logic = 33;  // "검출로직"
inline constexpr int LastDebug = 33;
}  // namespace perfcol

template <class TData>
class TPerfLogicVST : public TStockRecordVST<TStockListVST> {
  public:
    using TItems = TRecordItems<TData>;
    using TItemPtr = typename TItems::TItemPtr;

    TPerfLogicVST(TVirtualStringTree* AVST, TItems& AItems, std::string AName);

    // Nothing for a stock the master does not know. The stock's row takes the signal (its highlight
    // stays); a new row is highlighted when asked and sorted in.
    void AddOrUpdate(const TData& AData, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const TItemPtr& AItem);
    // A removal announced by the list (its key "code|type|"): the stock's row goes, and comes back
    // from the stock's other signal when the list still holds one.
    void RemoveListItem(const std::string& AItemId);
    // Mark and sweep over the process-wide list, or over AItems.
    void LoadData();
    void LoadData(const TItems& AItems);
    // The row's signal; null for none.
    static const TData* RowData(const TStockRow* ARow) {
        return ARow ? static_cast<const TData*>(ARow->Item.get()) : nullptr;
    }
    // Nothing is written for these grids.
    void DebugLogs(const std::string&) override {}

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;

  protected:
    int LastDebugColumn() const override { return perfcol::LastDebug; }
    bool GreyWarnedNames() const override { return true; }
    std::string RowItemJson(const TStockRow& ARow) const override;

  private:
    TItems& FItems;
    std::string FName;
};

// Data id 150 (also a tab of the order screen).
class TPerfGoldLogicVST : public TPerfLogicVST<TPerfGoldLogicData> {
  public:
    explicit TPerfGoldLogicVST(TVirtualStringTree* AVST);
};

// Data id 152.
class TPFTurnAroundLogicVST : public TPerfLogicVST<TPFTurnAroundLogicData> {
  public:
    explicit TPFTurnAroundLogicVST(TVirtualStringTree* AVST);
};

// Puts the columns of APositions (display position -> column) in place; the other columns fill the
// gaps in index order. Call it once a controller has attached to the tree.
void ApplyColumnPositions(TVirtualStringTree* AVST, const std::map<int, int>& APositions);

// The designed tree of both grids: the standard columns with "검출로직" after them; shown at first
// "종목명", "등락률", "일봉", "현재가", "거래량", "외국계", "외국인", "기관" in that order; sorted by the
// change rate descending.
TVirtualStringTree* NewPerfLogicTree(QWidget* AParent = nullptr);

}  // namespace varnok
