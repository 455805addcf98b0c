#pragma once
// The two server rankings as live grids: the rise-rate top 100 (data id 14, messages of its own that
// announce additions and removals only) and the volume top 100 (data id 15, the data-id messages). A
// ranking item carries nothing but its stock code: every figure of a row is its stock's.

#include <functional>
#include <memory>
#include <string>

#include "datastore/DataItems.h"
#include "datastore/StockItems.h"
#include "listscreens/RankingVST.h"

namespace varnok {

// The rows of one ranking: each holds the ranking's item and its stock.
template <class TData>
class TRankLogicVSTT : public TRankingVST {
  public:
    using TItem = TCustomItem<TData>;
    using TItemPtr = std::shared_ptr<TItem>;
    using TClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem, const TItemPtr& AItem,
                                      bool AIsManual)>;
    using TDblClick =
        std::function<void(const std::shared_ptr<TStockItem>& AStockItem, const TItemPtr& AItem)>;

    using TRankingVST::TRankingVST;

    // A stock without a master entry gets no row (a later reload brings it). An existing row takes the
    // item and the stock; its highlight stays.
    void AddOrUpdate(const TItemPtr& AItem, bool AUpdateHighlightTimeStamp) {
        if (FIsDestroying || !AItem) return;
        const std::string code = AItem->Data().FStockCode;
        std::shared_ptr<TStockItem> stock = StockItems().StockItem(code);
        if (stock) AddOrUpdateRow(code, stock, AItem, AUpdateHighlightTimeStamp);
    }
    using TStockListVST::Remove;
    void Remove(const TItemPtr& AItem) {
        if (AItem) Remove(AItem->Data().FStockCode);
    }
    TItemPtr FocusedItem() const { return ItemOf(Row(FocusedNode())); }

    TClick OnClick;
    TDblClick OnDblClick;  // never called

  protected:
    // The mark-and-sweep reload over a ranking: no row stays highlighted.
    void LoadItems(const TCustomItems<TData>& AItems) {
        ReloadRows(
            [&] { AItems.Iterate([this](const TItemPtr& AItem, bool&) { AddOrUpdate(AItem, false); }); });
    }
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override {
        const TStockRow* row = Row(ANode);
        if (OnClick && row) OnClick(row->StockItem, ItemOf(row), AIsManual);
    }
    static TItemPtr ItemOf(const TStockRow* ARow) {
        return ARow ? std::static_pointer_cast<TItem>(ARow->Item) : nullptr;
    }
    // Callbacks go before the rows, so that the focus changes of a clearing grid call nothing.
    void ReleaseCallbacks() {
        OnClick = nullptr;
        OnDblClick = nullptr;
    }
};

using TCRRankLogicItem = TCustomItem<TCRRankLogicData>;
using TVolRankLogicItem = TCustomItem<TVolRankLogicData>;
using TCRRankLogicVSTClick = TRankLogicVSTT<TCRRankLogicData>::TClick;
using TCRRankLogicVSTDblClick = TRankLogicVSTT<TCRRankLogicData>::TDblClick;
using TVolRankLogicVSTClick = TRankLogicVSTT<TVolRankLogicData>::TClick;
using TVolRankLogicVSTDblClick = TRankLogicVSTT<TVolRankLogicData>::TDblClick;

// "상승률": starts sorted by the change rate, descending.
class TCRRankLogicVST : public TRankLogicVSTT<TCRRankLogicData> {
  public:
    explicit TCRRankLogicVST(TVirtualStringTree* AVST);
    ~TCRRankLogicVST() override;

    void LoadData() override;
    void LoadData(const TCRRankLogicItems& AItems);

  protected:
    std::string RowItemJson(const TStockRow& ARow) const override;
};

// "거래량": starts sorted by the volume, descending.
class TVolRankLogicVST : public TRankLogicVSTT<TVolRankLogicData> {
  public:
    explicit TVolRankLogicVST(TVirtualStringTree* AVST);
    ~TVolRankLogicVST() override;

    void LoadData() override;
    int DataId() const { return FDataId; }

  protected:
    std::string RowItemJson(const TStockRow& ARow) const override;

  private:
    int FDataId = 15;
};

}  // namespace varnok
