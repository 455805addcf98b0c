/*
 * Builds the two-level grid of one partner's records, with date titles above and stocks below.
 * Loads and pushed changes are both narrowed to FExpId and end in the same AddOrUpdate, which
 * finds or makes the title row first and the stock row under it second. Rows are found again by
 * the title and stock keys in FTitleDic and FDic. The compare overrides keep the dates in order
 * and settle the columns that have no ordering of their own.
 */
#include "listscreens/StockCompVST.h"

#include <cmath>

#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "itemlists/PickLists.h"
#include "listscreens/TopPicksVST.h"

namespace varnok {

TVirtualStringTree* NewStockCompTree(QWidget* AParent) {
    std::vector<TVSTColumn> cols = TopPicksColumns();
    // The last column is dropped before anything is indexed, so the numbers below count from the
    // front of the shared pick-list layout and depend on its order.
    cols.pop_back();  // no "순번"
    for (TVSTColumn& col : cols) col.Visible = false;
    // The order of these numbers has no effect, since the loop only switches visibility; the
    // constructor of TStockCompVST arranges the columns on screen.
    for (int c : {0, 5, 6, 7, 2, 3, 4, 8, 31, 32}) cols[static_cast<size_t>(c)].Visible = true;
    cols[5].Width = 70;
    cols[7].Width = 70;
    return NewGroupedTree(std::move(cols), AParent);
}

TStockCompVST::TStockCompVST(TVirtualStringTree* AVST) : TPickListVST(AVST) {
    // The order is applied only to a tree with the 39 columns that NewStockCompTree makes; a tree
    // of another shape keeps its own.
    if (VST() && VST()->ColumnCount() == 39) {
        std::vector<int> order = {stdcol::Name, stdcol::ChangeRate, stdcol::DayCandle, stdcol::Close,
                                  stdcol::M,    stdcol::F,          stdcol::K,         stdcol::Volume};
        SetColumnOrder(order);
    }
    // Starting a running single-shot timer begins its second anew, so several clears in quick
    // succession lead to one reload, a second after the last of them.
    FReLoadTimer.setSingleShot(true);
    FReLoadTimer.setInterval(1000);
    QObject::connect(&FReLoadTimer, &QTimer::timeout, &FReLoadTimer, [this] {
        RunLogged("TStockCompVST.ReLoadTimerTimer", [this] {
            FReLoadTimer.stop();
            LoadData();
        });
    });
    // Only the records of the shown comparison.
    const auto shown = [this](const TStockCompExData& AData) {
        // Without a partner id nothing matches, not even a record whose own ExpId is empty.
        return !FExpId.empty() && AData.ExpId == FExpId;
    };
    TFeedReactions<std::shared_ptr<TCustomItem<TStockCompExData>>> reactions;
    reactions.Loaded = [this] { LoadData(); };
    reactions.Changed = [this, shown](const std::shared_ptr<TCustomItem<TStockCompExData>>& AItem) {
        if (shown(AItem->Data())) AddOrUpdate(AItem->Data(), true);
    };
    reactions.Removed = [this, shown](const std::shared_ptr<TCustomItem<TStockCompExData>>& AItem) {
        if (shown(AItem->Data())) Remove(AItem->Data());
    };
    reactions.Cleared = [this] {
        ClearAll();
        FReLoadTimer.start();  // the list refills; the grid follows a second later
    };
    FFeed.FollowDataId<TStockCompExData>(220, "TStockCompVST", std::move(reactions));
    // Newly loaded day averages bring no records of their own, so the rows are only filtered
    // again, not reloaded.
    FSubscriptions.push_back(
        Subscribe<TMsgDayMAItemsLoaded>([this](const void*, const TMsgDayMAItemsLoaded&) {
            RunLogged("TStockCompVST.DayMAItemsLoaded", [this] { Filter(); });
        }));
    SetAutoRefreshSortInterval(5000);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
    SetAutoSortEnabled(true);
}

void TStockCompVST::AddOrUpdate(const std::string& ATitleID, const std::string& AStockId,
                                const TStockCompExData& AData, const std::shared_ptr<TStockItem>& AItem,
                                bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || !AItem) return;
    // The title is looked up by ATitleID but stored below under AData.TitleId(), and the stock row
    // likewise with AStockId and AData.StockId(). Both pairs must therefore be equal; the overload
    // that takes only the record derives them from it.
    PVirtualNode title = TitleNode(ATitleID);
    if (!title) {
        auto row = std::make_shared<TStockCompRow>();
        title = AddChild(std::shared_ptr<TStockRow>(row));
        if (!title) return;
    }
    TStockCompRow* titleRow = CompRow(title);
    titleRow->NodeType = TNodeType::ntTitle;
    titleRow->Key = ATitleID;
    // The title row takes the data of whichever stock came last. That is enough, because it is
    // read only for the title text and the registration date.
    titleRow->Data = AData;
    FTitleDic[AData.TitleId()] = title;

    PVirtualNode node = StockNode(AStockId);
    if (!node) {
        auto row = std::make_shared<TStockCompRow>();
        node = AddChild(title, std::shared_ptr<TStockRow>(row));
        if (!node) return;
    }
    const TDateTime now = Now();
    TStockCompRow* row = CompRow(node);
    row->NodeType = TNodeType::ntStock;
    row->StockItem = AItem;
    row->StockCode = AItem->StockCode();
    row->Data = AData;
    row->Key = AStockId;
    // Every add or update push marks the row new again; a load leaves it unmarked.
    row->HighlightTimeStamp = AUpdateHighlightTimeStamp ? now : 0;
    row->TimeStamp = now;
    FDic[AData.StockId()] = node;
    // While a load is running, the filter, sort and expand steps are skipped for the single row;
    // otherwise they would be repeated for every record of the list.
    if (FLoading) return;
    FilterDelayed();
    SortVST(false);
    FullExpand(title);
}

void TStockCompVST::AddOrUpdate(const std::string& ATitleID, const std::string& AStockId,
                                const TStockCompExData& AData, const std::string& AStockCode,
                                bool AUpdateHighlightTimeStamp) {
    // A stock the master does not know is dropped here, before a title row is made, so it cannot
    // leave an empty date behind.
    if (const std::shared_ptr<TStockItem> stock = StockItems().Find(AStockCode))
        AddOrUpdate(ATitleID, AStockId, AData, stock, AUpdateHighlightTimeStamp);
}

void TStockCompVST::AddOrUpdate(const std::string& ATitleID, const std::string& AStockId,
                                const TStockCompExData& AData, bool AUpdateHighlightTimeStamp) {
    AddOrUpdate(ATitleID, AStockId, AData, AData.StockCode, AUpdateHighlightTimeStamp);
}

void TStockCompVST::AddOrUpdate(const TStockCompExData& AData, bool AUpdateHighlightTimeStamp) {
    AddOrUpdate(AData.TitleId(), AData.StockId(), AData, AUpdateHighlightTimeStamp);
}

void TStockCompVST::Remove(const TStockCompExData& AData) {
    if (FIsDestroying) return;
    // StockId tells apart the rows of a stock named on several dates, so only the row of this
    // record's date goes.
    if (PVirtualNode node = StockNode(AData.StockId())) DeleteNode(node);
}

void TStockCompVST::LoadData(const std::string& AExpId) {
    FExpId = AExpId;
    LoadData();
}

void TStockCompVST::LoadData() {
    if (FIsDestroying) return;
    RebuildRows([this] {
        // The test sits inside the rebuild, so a reload with an empty id still runs the rebuild
        // and merely adds nothing to it.
        if (FExpId.empty()) return;
        StockCompExItems().Iterate([this](const TStockCompExItems::TItemPtr& AItem, bool&) {
            const TStockCompExData data = AItem->Data();
            if (data.ExpId == FExpId) AddOrUpdate(data, false);
        });
    });
}

std::string TStockCompVST::TitleText(const TPickRow& ARow) const {
    return static_cast<const TStockCompRow&>(ARow).Data.Title();
}

int TStockCompVST::CompareTitles(const TPickRow& ARow1, const TPickRow& ARow2) const {
    // Newest first in either direction: the tree inverts a descending comparison, so it is inverted here
    // first.
    const double d1 = std::floor(static_cast<const TStockCompRow&>(ARow1).Data.RegDate);
    const double d2 = std::floor(static_cast<const TStockCompRow&>(ARow2).Data.RegDate);
    // The time of day was cut off above, so 45300.25 and 45300.75 compare equal. For 45301.1
    // against 45300.9 the days are 45301 and 45300 and the result is -1, newer first; under a
    // descending sort it becomes 1, which the tree turns back into -1.
    int result = d2 < d1 ? -1 : (d1 < d2 ? 1 : 0);
    if (VST() && VST()->SortDirection() == sdDescending) result = -result;
    return result;
}

bool TStockCompVST::OwnCellText(const TPickRow&, int AColumn, std::string&, std::string&) const {
    return AColumn >= pickcol::Total;  // the score and stop-loss columns stay empty here
}

bool TStockCompVST::OwnCompare(const TPickRow& ARow1, const TPickRow& ARow2, int AColumn,
                               int& AResult) const {
    // This test has to come before the next one, which Total would also satisfy and which would
    // call all such stocks equal. Both rows must be stock rows, since their StockItem is
    // dereferenced.
    if (AColumn == pickcol::Total || AColumn == pickcol::Score) {
        AResult = CompareScoreOrder(*ARow1.StockItem, *ARow2.StockItem);
        return true;
    }
    // A negative column means that no sort column is set. Sorting still runs then, because
    // SortsWithoutColumn is true, and the dates keep their order.
    if (AColumn >= pickcol::Total || AColumn < 0) {
        AResult = 0;  // no order of their own: stocks keep the order they were added in
        return true;
    }
    return false;
}

void TStockCompVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    // A click on a title row is passed on as well, without a stock; the receiver has to check for
    // that.
    if (OnClick && PickRow(ANode)) OnClick(RowStock(ANode), AIsManual);
}

}  // namespace varnok
