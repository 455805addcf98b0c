#pragma once
// What the company grids share (the small grids beside a chart or an order screen about the one stock
// the host shows): the host writes StockCode and asks the servers for the stock's data; the grid
// reloads when that data arrives, follows the stock's removal and a clearing of all data, and filters
// nothing. Rows are keyed; a reload marks every row, refills from the data set and sweeps the rows it
// did not reach.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datastore/StockItem.h"
#include "foundation/MessageManager.h"
#include "gridkit/ListFeed.h"
#include "gridkit/VSTBase.h"

namespace varnok {

// The red header of the company grids, with white captions.
inline constexpr TColor kCompanyHeaderColor = 0x00281EE2;

class TCompanyVST : public TVSTBase {
  public:
    explicit TCompanyVST(TVirtualStringTree* AVST);
    ~TCompanyVST() override;

    const std::string& StockCode() const { return FStockCode; }
    // A new code empties the grid; the grid keeps it only when the stock master knows the stock. The
    // grid reloads when the host's request is answered, not here.
    virtual void SetStockCode(const std::string& AValue);
    const std::shared_ptr<TStockItem>& StockItem() const { return FStockItem; }
    // Empties the grid and forgets the stock.
    void ClearEx();
    virtual void LoadData() = 0;

    // The hosts' search text, kept upper-cased; the company grids show every row whatever it says.
    const std::string& FilterText() const { return FFilterText; }
    void SetFilterText(const std::string& AValue);
    void Filter(const std::string& AFilterText) { SetFilterText(AFilterText); }

    int RowCount() const { return NodeCount(); }

    // Sorting orders the rows also without a sort column.
    bool SortsWithoutColumn() const override { return true; }

  protected:
    // The messages every company grid follows: all data cleared, the grid's stock removed.
    void SubscribeFrameMessages(const std::string& AName);
    // The changes of the grid's stock in the data set ADataId: an addition or update runs
    // AAddOrUpdate, a removal forgets the stock; a load of the whole set runs ALoaded.
    void SubscribeStockItemChange(int ADataId, const std::string& AName, std::function<void()> AAddOrUpdate,
                                  std::function<void()> ALoaded = {});
    // The colour of static texts; true when ATextType is static (nothing else to paint then).
    static bool PaintStaticText(TCanvas& ATargetCanvas, TVSTTextType ATextType);
    // The first step of each grid's destructor: no message or timer acts from here on.
    void BeginDestroy();
    // Empties the keys and the rows inside one update bracket.
    void ClearRows();
    virtual void ClearKeys() = 0;

    std::vector<TMessageSubscription> FSubscriptions;
    // The stock master and the shown company's list, followed typed; they end with the grid.
    TListFeed FFeed;
    std::string FStockCode;
    std::shared_ptr<TStockItem> FStockItem;
    std::string FFilterText;
};

// A row: its key, the two time stamps of the reload, and a copy of its record.
template <class TKey, class TData>
struct TCompanyNode {
    TKey Key{};
    TDateTime HighlightTimeStamp = 0;
    TDateTime TimeStamp = 0;  // 0 marks the row for the sweep of a reload
    TData Data;
};

template <class TKey, class TData>
class TCompanyKeyedVST : public TCompanyVST {
  public:
    using TNode = TCompanyNode<TKey, TData>;
    using TCompanyVST::TCompanyVST;

    static TNode* Row(PVirtualNode ANode) { return NodeData<TNode>(ANode); }
    PVirtualNode NodeOfKey(const TKey& AKey) const {
        const auto it = FDic.find(AKey);
        return it == FDic.end() ? nullptr : it->second;
    }
    bool Exists(const TKey& AKey) const { return FDic.count(AKey) > 0; }

  protected:
    // The row of AKey takes AData; a new row is highlighted when AIsBatch and, when not, sorted in.
    PVirtualNode AddOrUpdateRow(const TKey& AKey, const TData& AData, bool AIsBatch) {
        PVirtualNode node = NodeOfKey(AKey);
        if (node) {
            Row(node)->Data = AData;
        } else {
            auto row = std::make_shared<TNode>();
            row->Key = AKey;
            row->Data = AData;
            row->HighlightTimeStamp = AIsBatch ? Now() : 0;
            node = AddChild(row);
            if (!node) return nullptr;
            FDic[AKey] = node;
            if (!AIsBatch) SortVST(false);
        }
        Row(node)->TimeStamp = Now();
        return node;
    }
    void RemoveKey(const TKey& AKey) {
        const auto it = FDic.find(AKey);
        if (it == FDic.end()) return;
        PVirtualNode node = it->second;
        FDic.erase(it);
        DeleteNode(node);
    }
    void ClearKeys() override { FDic.clear(); }
    // Mark, refill (only with a stock), sweep, sort and repaint, in one update bracket.
    void Reload(const std::function<void()>& ARefill) {
        const TVSTUpdateScope update(*this);
        ReloadStampedRows(
            &TNode::TimeStamp,
            [&] {
                if (!FStockCode.empty()) ARefill();
            },
            &TNode::HighlightTimeStamp);
        SortVST(true);
        RefreshTreeview();
    }
    // A row that goes takes its key with it.
    void VSTFreeNode(PVirtualNode ANode) override {
        if (const TNode* row = Row(ANode))
            if (const auto it = FDic.find(row->Key); it != FDic.end() && it->second == ANode) FDic.erase(it);
        TCompanyVST::VSTFreeNode(ANode);
    }

    std::map<TKey, PVirtualNode> FDic;
};

}  // namespace varnok
