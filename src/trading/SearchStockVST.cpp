/*
 * Lists the stocks a search found, sorted by change rate with the highest first.
 * NewSearchStockTree builds the tree, and the constructor connects it to stock messages and
 * periodic re-sorting. LoadData replaces the rows, and DoRowClick passes a row's stock to the
 * owner through FOnClick.
 */
#include "trading/SearchStockVST.h"

namespace varnok {

TVirtualStringTree* NewSearchStockTree(QWidget* AParent) {
    std::vector<TVSTColumn> cols = StandardStockColumns(TStockRowLayout::srlRanking);
    // Unused columns are hidden, not removed, so the stdcol indices keep pointing at the right
    // entries.
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
        cols[i].Visible = i == stdcol::Name || i == stdcol::ChangeRate;
    cols[stdcol::Name].Width = 90;
    cols[stdcol::ChangeRate].Width = 64;
    auto* tree = new TVirtualStringTree(std::move(cols), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    tree->SetSortColumn(stdcol::ChangeRate);
    tree->SetSortDirection(TSortDirection::sdDescending);
    return tree;
}

TSearchStockVST::TSearchStockVST(TVirtualStringTree* AVST)
    : TStockListVST(AVST, TStockRowLayout::srlRanking) {
    SubscribeStockMessages(false);
    StartRefreshing();
    SetAutoRefreshSortInterval(10000);
}

TSearchStockVST::~TSearchStockVST() {
    // Called here because virtual calls no longer reach this class once its destructor has
    // finished.
    BeginDestroy();
}

void TSearchStockVST::AddOrUpdate(const std::string& AStockCode, bool AUpdateHighlightTimeStamp) {
    AddOrUpdateKnownStockRow(AStockCode, nullptr, AUpdateHighlightTimeStamp);
}

void TSearchStockVST::LoadData(const std::vector<std::string>& AArrays) {
    ReloadRows([&] {
        for (const auto& code : AArrays) AddOrUpdate(code, false);
    });
}

std::shared_ptr<TStockItem> TSearchStockVST::FocusedItem() const {
    const TStockRow* row = Row(FocusedNode());
    return row ? row->StockItem : nullptr;
}

// After the last visible row the focus stays where it is.
bool TSearchStockVST::StepFocus() {
    PVirtualNode next = GetNextVisible(FocusedNode());
    if (!next) return false;
    SetFocusedNode(next);
    return true;
}

void TSearchStockVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    const TStockRow* row = Row(ANode);
    if (FOnClick) FOnClick(row ? row->StockItem : nullptr, AIsManual);
}

}  // namespace varnok
