#pragma once
// The two server rankings as live grids: the rise-rate top 100 (data id 14, messages of its own that
// announce additions and removals only) and the volume top 100 (data id 15, the data-id messages). A
// ranking item carries nothing but its stock code: every figure of a row is its stock's.

#include <functional>
#include <memory>
#include <string>

#include "datastore/DataItems.h"
#include "datastore/StockItems.h"
#include "gridkit/StockRecordVST.h"
#include "listscreens/RankingVST.h"

namespace varnok {

// The rows of one ranking: each holds the ranking's item and its stock.
template <class TData>
class TRankLogicVSTT : public TStockRecordVST<TRankingVST, TCustomItem<TData>> {
    using TBase = TStockRecordVST<TRankingVST, TCustomItem<TData>>;

  public:
    using TItem = TCustomItem<TData>;
    using typename TBase::TClick;
    using typename TBase::TItemPtr;

    using TBase::TBase;

    // A stock without a master entry gets no row (a later reload brings it). An existing row takes the
    // item and the stock; its highlight stays.
    void AddOrUpdate(const TItemPtr& AItem, bool AUpdateHighlightTimeStamp) {
        if (this->FIsDestroying || !AItem) return;
        const std::string code = AItem->Data().FStockCode;
        std::shared_ptr<TStockItem> stock = StockItems().StockItem(code);
        if (stock) this->AddOrUpdateRow(code, stock, AItem, AUpdateHighlightTimeStamp);
    }
    using TStockListVST::Remove;
    void Remove(const TItemPtr& AItem) {
        if (AItem) Remove(AItem->Data().FStockCode);
    }

  protected:
    // The mark-and-sweep reload over a ranking: no row stays highlighted.
    void LoadItems(const TCustomItems<TData>& AItems) {
        this->ReloadRows(
            [&] { AItems.Iterate([this](const TItemPtr& AItem, bool&) { AddOrUpdate(AItem, false); }); });
    }
};

using TCRRankLogicItem = TCustomItem<TCRRankLogicData>;
using TVolRankLogicItem = TCustomItem<TVolRankLogicData>;
using TCRRankLogicVSTClick = TRankLogicVSTT<TCRRankLogicData>::TClick;
using TVolRankLogicVSTClick = TRankLogicVSTT<TVolRankLogicData>::TClick;

// "상승률": starts sorted by the change rate, descending.
class TCRRankLogicVST : public TRankLogicVSTT<TCRRankLogicData> {
  public:
    explicit TCRRankLogicVST(TVirtualStringTree* AVST);

    void LoadData() override;
    void LoadData(const TCRRankLogicItems& AItems);

  protected:
    std::string RowItemJson(const TStockRow& ARow) const override;
};

// "거래량": starts sorted by the volume, descending.
class TVolRankLogicVST : public TRankLogicVSTT<TVolRankLogicData> {
  public:
    explicit TVolRankLogicVST(TVirtualStringTree* AVST);

    void LoadData() override;
    int DataId() const { return FDataId; }

  protected:
    std::string RowItemJson(const TStockRow& ARow) const override;

  private:
    int FDataId = 15;
};

}  // namespace varnok
