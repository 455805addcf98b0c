/*
 * Shows a list of earnings signals as a grid with one row per stock, written once as a template
 * and instantiated for two record types. The constructor subscribes to the list's feed: a load
 * refills the grid, a change goes to AddOrUpdate and a removal to RemoveListItem. Rows are keyed
 * by stock code while the list is keyed by code and type, so a removal has to look for the stock's
 * other signal. The free functions build the tree and arrange its columns.
 */
#include "listscreens/PerfLogicVST.h"

#include <map>

#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/Format.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

namespace {

// Overloads on the record type let the template's cell text call one name for both lists.
std::string DataTypeText(const TPerfGoldLogicData& AData) {
    return PerfGoldLogicDataTypeText(AData.DataType);
}
std::string DataTypeText(const TPFTurnAroundLogicData& AData) {
    return PFTurnAroundLogicDataTypeText(AData.DataType);
}

// The designed display order: these columns at these positions, the others filling the gaps in
// index order.
const std::map<int, int> kDesignedPositions = {
    {0, stdcol::Name},      {1, perfcol::Logic}, {2, stdcol::ChangeRate},
    {3, stdcol::DayCandle}, {4, stdcol::Close},  {5, stdcol::Volume},
    {12, stdcol::M},        {14, stdcol::F},     {16, stdcol::K}};

}  // namespace

// Positions or columns past the last one are skipped, and none may be negative. With five columns
// and {0: 2, 1: 4} the order starts as 2, 4, -1, -1, -1, and the gaps take the unplaced columns 0,
// 1 and 3, giving 2, 4, 0, 1, 3.
void ApplyColumnPositions(TVirtualStringTree* AVST, const std::map<int, int>& APositions) {
    if (!AVST) return;
    const int count = AVST->ColumnCount();
    std::vector<int> order(static_cast<size_t>(count), -1);
    std::vector<bool> placed(static_cast<size_t>(count), false);
    for (const auto& [pos, column] : APositions) {
        if (pos >= count || column >= count) continue;
        order[static_cast<size_t>(pos)] = column;
        placed[static_cast<size_t>(column)] = true;
    }
    // The search for an unplaced column cannot run past the end, because each filled position has
    // used up at most one column.
    int next = 0;
    for (int& column : order) {
        if (column >= 0) continue;
        while (placed[static_cast<size_t>(next)]) ++next;
        column = next;
        placed[static_cast<size_t>(next)] = true;
    }
    // Ascending positions: a column moved into place never disturbs the ones placed before it.
    for (int pos = 0; pos < count; ++pos) AVST->SetColumnPosition(order[static_cast<size_t>(pos)], pos);
}

TVirtualStringTree* NewPerfLogicTree(QWidget* AParent) {
    std::vector<TVSTColumn> columns = StandardStockColumns(TStockRowLayout::srlStandard);
    // This column must land at index perfcol::Logic (33), so the standard layout has to supply
    // exactly 33 columns before it.
    columns.push_back({QStringLiteral("검출로직"), 64, Qt::AlignCenter, false});
    const std::pair<int, int> widths[] = {{stdcol::Name, 90},
                                          {stdcol::DayCandle, 54},
                                          {stdcol::Close, 60},
                                          {stdcol::Volume, 76},
                                          {stdcol::M, 74}};
    for (const auto& [column, width] : widths) columns[static_cast<size_t>(column)].Width = width;
    auto* tree = new TVirtualStringTree(std::move(columns), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    tree->SetSortColumn(stdcol::ChangeRate);
    tree->SetSortDirection(sdDescending);
    return tree;
}

template <class TData>
TPerfLogicVST<TData>::TPerfLogicVST(TVirtualStringTree* AVST, TItems& AItems, std::string AName)
    : TStockRecordVST(AVST, TStockRowLayout::srlStandard), FItems(AItems), FName(std::move(AName)) {
    // Runs after the base constructor has attached this controller to the tree, as
    // ApplyColumnPositions requires.
    ApplyColumnPositions(VST(), kDesignedPositions);
    ChangeColumnVisible(perfcol::Logic, false);
    TFeedReactions<TItemPtr> reactions;
    reactions.Loaded = [this] { LoadData(); };
    // Only a change from the feed asks for a highlight; loading and restoring a row pass false.
    reactions.Changed = [this](const TItemPtr& AItem) { AddOrUpdate(AItem->Data(), true); };
    reactions.Removed = [this](const TItemPtr& AItem) { RemoveListItem(FItems.ItemKey(AItem)); };
    FFeed.template FollowDataId<TData>(FItems.DataId(), FName, std::move(reactions));
    SubscribeStockMessages(false);
    SetAutoRefreshSortInterval(10000);
    SetAutoSortEnabled(true);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
    // Gives a tree that did not come from NewPerfLogicTree the same starting sort.
    if (VST()) {
        VST()->SetSortColumn(stdcol::ChangeRate);
        VST()->SetSortDirection(sdDescending);
    }
}

template <class TData>
void TPerfLogicVST<TData>::AddOrUpdate(const TData& AData, bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying) return;
    std::shared_ptr<TStockItem> stock = StockItems().StockItem(AData.StockCode);
    if (!stock) return;
    // The row gets its own copy of the record, so it keeps the values it was given until the next
    // call for the stock.
    AddOrUpdateRow(AData.StockCode, std::move(stock), std::make_shared<TData>(AData),
                   AUpdateHighlightTimeStamp);
}

template <class TData>
void TPerfLogicVST<TData>::Remove(const TItemPtr& AItem) {
    if (AItem) Remove(AItem->Data().StockCode);
}

template <class TData>
void TPerfLogicVST<TData>::RemoveListItem(const std::string& AItemId) {
    // For "005930|0|" the code is "005930"; an id without '|' is taken whole as the code.
    const std::string code = AItemId.substr(0, AItemId.find('|'));
    if (code.empty() || !Exists(code)) return;
    Remove(code);
    // The two values are the types a stock can be listed under. After "005930|0|" is removed, type
    // 0 is skipped as the removed key and type 1 brings the row back if the list still holds it.
    for (const auto type :
         {static_cast<decltype(TData::DataType)>(0), static_cast<decltype(TData::DataType)>(1)}) {
        const std::string key = TData::Key(code, type);
        if (key == AItemId) continue;
        if (const TItemPtr other = FItems.Item(key)) AddOrUpdate(other->Data(), false);
    }
}

template <class TData>
void TPerfLogicVST<TData>::LoadData() {
    LoadData(FItems);
}

template <class TData>
void TPerfLogicVST<TData>::LoadData(const TItems& AItems) {
    ReloadRows(
        [&] { AItems.Iterate([this](const TItemPtr& AItem, bool&) { AddOrUpdate(AItem->Data(), false); }); });
}

template <class TData>
std::string TPerfLogicVST<TData>::RowItemJson(const TStockRow& ARow) const {
    const TData* data = RowData(&ARow);
    return data ? FItems.ItemToJson(*data) : std::string();
}

template <class TData>
void TPerfLogicVST<TData>::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                          std::string& AStaticText) {
    if (AColumn != perfcol::Logic) {
        TStockListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
        return;
    }
    // LogicIdx counts from zero and is shown from one, so index 2 ends in "-3". A row without a
    // signal leaves the text as it came in.
    if (const TData* data = RowData(Row(ANode)))
        ACellText = Format("%s-%d", {DataTypeText(*data), data->LogicIdx + 1});
}

template <class TData>
void TPerfLogicVST<TData>::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn,
                                           int& AResult) {
    if (AColumn != perfcol::Logic) {
        TStockListVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
        return;
    }
    // Orders by logic number alone, whatever the kind of figures; a row without a signal compares
    // equal to any other.
    AResult = 0;
    const TData* d1 = RowData(Row(ANode1));
    const TData* d2 = RowData(Row(ANode2));
    if (d1 && d2) AResult = d1->LogicIdx < d2->LogicIdx ? -1 : (d2->LogicIdx < d1->LogicIdx ? 1 : 0);
}

// The member definitions live in this source file, so a further record type needs its own
// instantiation here to link.
template class TPerfLogicVST<TPerfGoldLogicData>;
template class TPerfLogicVST<TPFTurnAroundLogicData>;

TPerfGoldLogicVST::TPerfGoldLogicVST(TVirtualStringTree* AVST)
    : TPerfLogicVST(AVST, PerfGoldLogicItems(), "TPerfGoldLogicVST") {}

TPFTurnAroundLogicVST::TPFTurnAroundLogicVST(TVirtualStringTree* AVST)
    : TPerfLogicVST(AVST, PFTurnAroundLogicItems(), "TPFTurnAroundLogicVST") {}

}  // namespace varnok
