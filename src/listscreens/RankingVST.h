#pragma once
// What the grids of the "TOP 100" lists share: the ranking layout (the standard stock columns, the
// two ratios and the three scores), names greyed for a stock under a market warning, no chart-capture
// mark, a re-sort every 10 s, and the start sort of the designed tree.

#include <functional>
#include <string>

#include "foundation/CustomItems.h"
#include "gridkit/StockListVST.h"

namespace varnok {

class TRankingVST : public TStockListVST {
  public:
    // With a tree, its header takes the start sort.
    TRankingVST(TVirtualStringTree* AVST, int ASortColumnIdx, TSortDirection ASortDirection);

    virtual void LoadData() = 0;

  protected:
    bool GreyWarnedNames() const override { return true; }
    // Re-sorting every 10 s, repainting twice a second.
    void StartRankingRefresh();
    // Follows a numbered list of T records through the grid's feed: a load reloads, a removed element
    // takes the row of its key in AList, an added or changed element goes to AAddOrUpdate and the grid
    // is filtered at once; the list's update bracket is the grid's.
    template <class T>
    void FollowRankingList(const TCustomItems<T>& AList, const std::string& AName,
                           std::function<void(const std::shared_ptr<TCustomItem<T>>&)> AAddOrUpdate) {
        TFeedReactions<std::shared_ptr<TCustomItem<T>>> reactions =
            BracketReactions<std::shared_ptr<TCustomItem<T>>>();
        reactions.Changed = [this,
                             proc = std::move(AAddOrUpdate)](const std::shared_ptr<TCustomItem<T>>& AItem) {
            proc(AItem);
            Filter();
        };
        reactions.Removed = [this, &AList](const std::shared_ptr<TCustomItem<T>>& AItem) {
            Remove(AList.ItemKey(AItem));
        };
        FFeed.FollowDataId<T>(AList.DataId(), AName, std::move(reactions));
    }
    // The same for a list whose rows need only the element's key (the stock code).
    void FollowRankingKeys(int ADataId, const std::string& AName,
                           std::function<void(const std::string& AKey)> AAddOrUpdate);

  private:
    template <class TItem>
    TFeedReactions<TItem> BracketReactions() {
        TFeedReactions<TItem> reactions;
        reactions.Loaded = [this] { LoadData(); };
        reactions.BeginUpdate = [this] { BeginUpdate(); };
        reactions.EndUpdate = [this] { EndUpdate(); };
        return reactions;
    }
};

// A designed grid with the ranking columns (and AExtra after them): rows and header 24 high.
TVirtualStringTree* NewRankingTree(const std::vector<TVSTColumn>& AExtra = {}, QWidget* AParent = nullptr);

}  // namespace varnok
