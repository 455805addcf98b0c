/*
 * Shows the picks of one partner, taken from a list that holds the picks of all partners. LoadData
 * stores the partner id in FExpId and refills the grid, while the feed's pushes are checked
 * against the same id before they touch a row. AddOrUpate creates or updates the row of a stock
 * and gives a new row its arrival number. OwnCellText and OwnCompare serve the columns added after
 * the standard ones and report the others as not theirs.
 */
#include "listscreens/TopPicksVST.h"

#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/PickLists.h"

namespace varnok {

namespace {

// Three-way comparison that needs nothing but operator<: Cmp(3, 5) is -1, Cmp(5, 3) is 1 and equal
// values give 0.
template <class T>
int Cmp(const T& A, const T& B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

// The designed display order, position 0 first.
const std::vector<int> kColumnOrder = {39, 0,  5,  6,  37, 7,  38, 2,  3,  4,  8,  36, 33, 34,
                                       35, 26, 29, 28, 27, 30, 9,  22, 24, 1,  23, 25, 10, 11,
                                       12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 31, 32};

}  // namespace

std::vector<TVSTColumn> TopPicksColumns() {
    std::vector<TVSTColumn> cols = StandardStockColumns(TStockRowLayout::srlStandard);
    cols[stdcol::FK].Text = "외국인+기관";
    const int widths[] = {96, 64, 64, 64,  64, 64, 64, 60,  80,  80,  100, 100, 100, 100, 100, 100, 80,
                          80, 80, 80, 140, 70, 80, 80, 100, 100, 180, 180, 120, 120, 120, 58,  58};
    // The widths table has 33 entries, one per standard column, and is indexed without a check. A
    // column added to the standard layout needs a width here too. The loop must also run before
    // the further columns are appended.
    for (size_t c = 0; c < cols.size(); ++c) cols[c].Width = widths[c];
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // From here on the order of the appended columns fixes their indexes, 33 for the first score
    // up to 39 for the number, and pickcol must match it.
    for (const char* score : {"종합점수", "차트점수", "수급점수"}) cols.push_back({score, 48, right, false});
    cols.push_back({"점수", 56, right, true});
    cols.push_back({"상승", 56, right, false});
    cols.push_back({"손절가", 70, right, true});
    cols.push_back({"순번", 36, Qt::AlignCenter, true, false});
    cols[31].Visible = cols[32].Visible = true;  // the two ratios
    return cols;
}

TVirtualStringTree* NewTopPicksTree(QWidget* AParent) {
    auto* tree = new TVirtualStringTree(TopPicksColumns(), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    tree->SetSortColumn(-1);
    tree->SetSortDirection(sdAscending);
    tree->setRootIsDecorated(false);
    return tree;
}

TTopPicksVST::TTopPicksVST(TVirtualStringTree* AVST) : TPickListVST(AVST) {
    // The order is a permutation of 40 columns, so a tree with a different column count keeps its
    // own order. Position 0 shows column 39, the arrival number, and position 1 column 0.
    if (VST() && VST()->ColumnCount() == static_cast<int>(kColumnOrder.size())) SetColumnOrder(kColumnOrder);
    // Only the records of the shown pick list.
    const auto shown = [this](const TTopPicksExData& AData) {
        return !FExpId.empty() && AData.ExpId == FExpId;
    };
    TFeedReactions<std::shared_ptr<TCustomItem<TTopPicksExData>>> reactions;
    reactions.Loaded = [this] { LoadData(); };
    reactions.Changed = [this, shown](const std::shared_ptr<TCustomItem<TTopPicksExData>>& AItem) {
        if (shown(AItem->Data())) AddOrUpate(AItem->Data(), true);
    };
    reactions.Removed = [this, shown](const std::shared_ptr<TCustomItem<TTopPicksExData>>& AItem) {
        if (shown(AItem->Data())) Remove(AItem->Data().StockCode);
    };
    FFeed.FollowDataId<TTopPicksExData>(222, "TTopPicksVST", std::move(reactions));
    SubscribeStockMessages(false);
    SetAutoRefreshSortInterval(5000);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
    SetAutoSortEnabled(true);
}

void TTopPicksVST::AddOrUpate(const TTopPicksExData& AData, bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying) return;
    const std::shared_ptr<TStockItem> stock = StockItems().Find(AData.StockCode);
    if (!stock) return;  // shown once the master knows it, at the next whole load
    const TDateTime now = Now();
    TTopPicksRow* row = PicksRow(NodeOfCode(AData.StockCode));
    if (row) {
        // An update changes the data, never the highlight.
        row->StockItem = stock;
        row->Data = AData;
        FilterDelayed();
    } else {
        auto added = std::make_shared<TTopPicksRow>();
        added->StockCode = AData.StockCode;
        added->Key = AData.StockCode;
        added->StockItem = stock;
        added->Data = AData;
        added->HighlightTimeStamp = AUpdateHighlightTimeStamp ? now : 0;
        PVirtualNode node = AddChild(std::shared_ptr<TStockRow>(added));
        // Without a node the row is given up before it is entered in FDic.
        if (!node) return;
        // Counted after AddChild, so the new row is included: the first row gets 1, and a row
        // added to three others gets 4.
        added->No = NodeCount();
        FDic[AData.StockCode] = node;
        // row is used after this block, when added is gone, so it relies on the node keeping its
        // share of the object.
        row = added.get();
        FilterDelayed();
        // Only a new row is sorted in at once; an updated one waits for the periodic sort.
        SortVST(false);
    }
    row->TimeStamp = now;
}

void TTopPicksVST::Remove(const std::shared_ptr<TStockItem>& AItem) {
    if (AItem) Remove(AItem->StockCode());
}

void TTopPicksVST::LoadData(const std::string& AExpId) {
    // The id must be set before the load, which filters the records by it. An empty id clears the
    // grid.
    FExpId = AExpId;
    LoadData();
}

void TTopPicksVST::LoadData() {
    if (FIsDestroying) return;
    if (FExpId.empty()) {
        ClearAll();
        return;
    }
    ReloadRows([this] {
        TopPicksExItems().Iterate([this](const TTopPicksExItems::TItemPtr& AItem, bool&) {
            const TTopPicksExData data = AItem->Data();
            // Rows made by a whole load get a highlight time of 0, so a load does not light up the
            // grid.
            if (data.ExpId == FExpId) AddOrUpate(data, false);
        });
    });
}

bool TTopPicksVST::OwnCellText(const TPickRow& ARow, int AColumn, std::string& ACellText,
                               std::string&) const {
    // The cast relies on AddOrUpate, which makes every row of this grid as a TTopPicksRow with a
    // stock.
    const auto& row = static_cast<const TTopPicksRow&>(ARow);
    switch (AColumn) {
        case pickcol::Total:
        case pickcol::Chart:
        case pickcol::SP:
        case pickcol::Rise:
            // Claims the column but leaves the text as it came in.
            return true;
        case pickcol::Score:
            ACellText = GetCommaValueText(row.StockItem->StockScoreData().TotalScore(), 1);
            return true;
        case pickcol::StopLoss:
            ACellText = GetCommaValueText(row.Data.StopLossPrice, 0);
            return true;
        case pickcol::No:
            ACellText = Format("%d", {row.No});
            return true;
        default:
            return false;
    }
}

bool TTopPicksVST::OwnCompare(const TPickRow& ARow1, const TPickRow& ARow2, int AColumn, int& AResult) const {
    const auto& r1 = static_cast<const TTopPicksRow&>(ARow1);
    const auto& r2 = static_cast<const TTopPicksRow&>(ARow2);
    switch (AColumn) {
        case pickcol::Total:
        case pickcol::Score:
            // Both columns share one score order, though only the score column gets a text here.
            AResult = CompareScoreOrder(*r1.StockItem, *r2.StockItem);
            return true;
        case pickcol::StopLoss:
            AResult = Cmp(r1.Data.StopLossPrice, r2.Data.StopLossPrice);
            return true;
        case -1:  // no sort column: the order of arrival
        case pickcol::No:
            AResult = Cmp(r1.No, r2.No);
            return true;
        case pickcol::Chart:
        case pickcol::SP:
        case pickcol::Rise:
            // These columns get no text here, so their rows all count as equal.
            AResult = 0;
            return true;
        default:
            return false;
    }
}

void TTopPicksVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    if (OnClick && PickRow(ANode)) OnClick(RowStock(ANode), AIsManual);
}

}  // namespace varnok
