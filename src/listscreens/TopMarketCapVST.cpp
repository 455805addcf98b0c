/*
 * Shows one market-cap ranking list as a live stock grid. The constructor follows the list's data
 * id: a load refills the grid, a changed record goes through AddOrUpdate and a removed one through
 * Remove. Each row holds its own copy of the record in Item, and the compare and cell-text
 * overrides read it back through RowData. As those copies can fall behind the list, the timer
 * brings them up to date before the base does its own pass.
 */
#include "listscreens/TopMarketCapVST.h"

#include "datastore/StockItems.h"

namespace varnok {

TVirtualStringTree* NewTopMarketCapTree(QWidget* AParent) {
    std::vector<TVSTColumn> cols = StandardStockColumns(TStockRowLayout::srlStandard);
    // These two follow the standard columns directly and in this order, because capcol::MarketCap
    // (33) and capcol::No (34) address them by index.
    cols.push_back({"시총(백만)", 96, Qt::AlignRight | Qt::AlignVCenter, true});
    cols.push_back({"순위", 40, Qt::AlignCenter, true});
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    return tree;
}

TTopMarketCapVST::TTopMarketCapVST(TVirtualStringTree* AVST, TTopMarketCapType ATopMarketCapType)
    : TStockRecordVST(AVST, TStockRowLayout::srlStandard), FTopMarketCapType(ATopMarketCapType) {
    TFeedReactions<std::shared_ptr<TCustomItem<TTopMarketCapData>>> reactions;
    reactions.Loaded = [this] { LoadData(); };
    reactions.Changed = [this](const std::shared_ptr<TCustomItem<TTopMarketCapData>>& AItem) {
        AddOrUpdate(AItem->Data(), true);
    };
    reactions.Removed = [this](const std::shared_ptr<TCustomItem<TTopMarketCapData>>& AItem) {
        Remove(AItem);
    };
    FFeed.FollowDataId<TTopMarketCapData>(DataId(), "TTopMarketCapVST", std::move(reactions));
    // A stock the master replaces is followed to its new object; a removed one loses its row.
    SubscribeStockMessages(true);
    StartRefreshing();
    SetAutoRefreshSortInterval(10000);
    if (VST()) {
        // Ascending by rank puts rank 1 at the top.
        VST()->SetSortColumn(capcol::No);
        VST()->SetSortDirection(sdAscending);
    }
}

// The cast is unchecked. It holds because both places here that fill Item, AddOrUpdate and
// RefreshFromList, store a TTopMarketCapData. A row without a record gives null, as a null row
// does.
const TTopMarketCapData* TTopMarketCapVST::RowData(const TStockRow* ARow) {
    return ARow ? static_cast<const TTopMarketCapData*>(ARow->Item.get()) : nullptr;
}

void TTopMarketCapVST::AddOrUpdate(const TTopMarketCapData& AData, bool AUpdateHighlightTimeStamp) {
    AddOrUpdateKnownStockRow(AData.StockCode, std::make_shared<TTopMarketCapData>(AData),
                             AUpdateHighlightTimeStamp);
}

void TTopMarketCapVST::Remove(const std::shared_ptr<TCustomItem<TTopMarketCapData>>& AItem) {
    if (AItem) Remove(AItem->Data().StockCode);
}

void TTopMarketCapVST::LoadData() {
    if (const TTopMarketCapItems* items = TopMarketCapItems(DataId())) LoadData(*items);
}

void TTopMarketCapVST::LoadData(const TTopMarketCapItems& AItems) {
    ReloadRows([&] {
        AItems.Iterate(
            [this](const TTopMarketCapItems::TItemPtr& AItem, bool&) { AddOrUpdate(AItem->Data(), false); });
    });
}

void TTopMarketCapVST::AutoRefreshTimerTimer() {
    RefreshFromList();
    TStockListVST::AutoRefreshTimerTimer();
}

void TTopMarketCapVST::RefreshFromList() {
    const TTopMarketCapItems* items = TopMarketCapItems(DataId());
    if (!items || FIsDestroying) return;
    for (PVirtualNode node : Nodes()) {
        TStockRow* row = Row(node);
        const TTopMarketCapData* data = RowData(row);
        if (!data) continue;
        const auto item = items->Item(row->StockCode);
        // A changed record gets a fresh copy instead of being written in place, so data may dangle
        // after the assignment. A row still at rank 5 when the list says 4 is replaced; one with
        // equal rank and capitalisation keeps its object. A stock the list no longer has keeps its
        // row and last values here.
        if (item && (item->Data().No != data->No || item->Data().MarketCap != data->MarketCap))
            row->Item = std::make_shared<TTopMarketCapData>(item->Data());
    }
}

void TTopMarketCapVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    if (AColumn != capcol::MarketCap && AColumn != capcol::No) {
        TStockListVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
        return;
    }
    AResult = 0;
    const TTopMarketCapData* d1 = RowData(Row(ANode1));
    const TTopMarketCapData* d2 = RowData(Row(ANode2));
    // A row without a record compares equal to any other, so AResult stays 0.
    if (!d1 || !d2) return;
    if (AColumn == capcol::MarketCap)
        AResult = d1->MarketCap < d2->MarketCap ? -1 : (d2->MarketCap < d1->MarketCap ? 1 : 0);
    else
        AResult = d1->No < d2->No ? -1 : (d2->No < d1->No ? 1 : 0);
}

void TTopMarketCapVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                      std::string& AStaticText) {
    if (AColumn != capcol::MarketCap && AColumn != capcol::No) {
        TStockListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
        return;
    }
    const TTopMarketCapData* data = RowData(Row(ANode));
    if (!data) return;
    if (AColumn == capcol::MarketCap)
        ACellText = GetCommaValueText(static_cast<double>(data->MarketCap), 0);
    else
        ACellText = std::to_string(data->No);
}

}  // namespace varnok
