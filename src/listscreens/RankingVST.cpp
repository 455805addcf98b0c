#include "listscreens/RankingVST.h"

#include "foundation/MyDebug.h"

namespace varnok {

TRankingVST::TRankingVST(TVirtualStringTree* AVST, int ASortColumnIdx, TSortDirection ASortDirection)
    : TStockListVST(AVST, TStockRowLayout::srlRanking) {
    if (VST()) {
        VST()->SetSortColumn(ASortColumnIdx);
        VST()->SetSortDirection(ASortDirection);
    }
}

void TRankingVST::StartRankingRefresh() {
    StartRefreshing();
    SetAutoRefreshSortInterval(10000);
}

void TRankingVST::SubscribeDataIdMessages(int ADataId, const std::string& AName,
                                          std::function<void(const TMsgCustomItemChange&)> AAddOrUpdate) {
    FSubscriptions.push_back(Subscribe<TMsgCustomItemsLoaded>(
        [this, ADataId, AName](const void*, const TMsgCustomItemsLoaded& AMsg) {
            if (AMsg.Value() == ADataId && !FIsDestroying)
                RunLogged(AName + ".ItemsLoaded", [this] { LoadData(); });
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgCustomItemChange>([this, ADataId, AName, proc = std::move(AAddOrUpdate)](
                                            const void*, const TMsgCustomItemChange& AMsg) {
            if (AMsg.DataId != ADataId || FIsDestroying) return;
            RunLogged(AName + ".ItemChange", [&] {
                if (AMsg.ChangeType == icRemove) {
                    Remove(AMsg.ItemId);
                } else {
                    proc(AMsg);
                    Filter();
                }
            });
        }));
    FSubscriptions.push_back(Subscribe<TMsgCustomItemsBeginUpdate>(
        [this, ADataId](const void*, const TMsgCustomItemsBeginUpdate& AMsg) {
            if (AMsg.Value() == ADataId) BeginUpdate();
        }));
    FSubscriptions.push_back(Subscribe<TMsgCustomItemsEndUpdate>(
        [this, ADataId](const void*, const TMsgCustomItemsEndUpdate& AMsg) {
            if (AMsg.Value() == ADataId) EndUpdate();
        }));
}

TVirtualStringTree* NewRankingTree(const std::vector<TVSTColumn>& AExtra, QWidget* AParent) {
    std::vector<TVSTColumn> cols = StandardStockColumns(TStockRowLayout::srlRanking);
    cols.insert(cols.end(), AExtra.begin(), AExtra.end());
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    return tree;
}

}  // namespace varnok
