/*
 * Supplies what the ranking grids have in common: the start sort, the refresh timing, the link to
 * a numbered list by key, and the designed tree. A derived grid calls the follow and refresh
 * methods from its own constructor.
 */
#include "listscreens/RankingVST.h"

#include "foundation/MyDebug.h"

namespace varnok {

TRankingVST::TRankingVST(TVirtualStringTree* AVST, int ASortColumnIdx, TSortDirection ASortDirection)
    : TStockListVST(AVST, TStockRowLayout::srlRanking) {
    // The grid may be built without a tree; the start sort is then skipped.
    if (VST()) {
        VST()->SetSortColumn(ASortColumnIdx);
        VST()->SetSortDirection(ASortDirection);
    }
}

void TRankingVST::StartRankingRefresh() {
    StartRefreshing();
    SetAutoRefreshSortInterval(10000);
}

void TRankingVST::FollowRankingKeys(int ADataId, const std::string& AName,
                                    std::function<void(const std::string& AKey)> AAddOrUpdate) {
    TFeedReactions<std::string> reactions = BracketReactions<std::string>();
    // A new or changed row hasn't been tested against the filter yet, so the filter runs after
    // each change. A removal needs no such pass.
    reactions.Changed = [this, proc = std::move(AAddOrUpdate)](const std::string& AKey) {
        proc(AKey);
        Filter();
    };
    reactions.Removed = [this](const std::string& AKey) { Remove(AKey); };
    FFeed.FollowDataIdKeys(ADataId, AName, std::move(reactions));
}

TVirtualStringTree* NewRankingTree(const std::vector<TVSTColumn>& AExtra, QWidget* AParent) {
    std::vector<TVSTColumn> cols = StandardStockColumns(TStockRowLayout::srlRanking);
    // The extras go at the end, so the standard columns keep their indexes.
    cols.insert(cols.end(), AExtra.begin(), AExtra.end());
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    return tree;
}

}  // namespace varnok
